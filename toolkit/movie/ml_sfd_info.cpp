// The movie objects' debug output: rows of debug text on screen and indented
// listings in the log.
#include <cstdint>

#include "graphics/hy_dprint.h"
#include "graphics/kf_varn/kf_print.h"
#include "middleware/movie/mwsfdply.h"
#include "middleware/movie/mwsfdset.h"
#include "middleware/movie/mwsfdsfx.h"
#include "system/iz_afs_manager.h"
#include "system/iz_error.h"
#include "system/iz_heap.h"
#include "toolkit/movie/ml_sfd_analyze.h"
#include "toolkit/movie/ml_sfd_display.h"
#include "toolkit/movie/ml_sfd_work.h"

namespace {

// One enumerated value: the text (its "%s" takes the label) of each listed value.
struct EnumText {
    int32_t value;
    const char* text;
};

// Searches the table in order and returns the text of the first entry with this value, or nullptr
// when none is listed, which both callers turn into the raw number. Taking the array by reference
// lets N come from the table itself, so a table can grow without a separate count to update.
template <size_t N> const char* _enumText(const EnumText (&table)[N], int32_t value) {
    for (const EnumText& entry : table) {
        if (entry.value == value) {
            return entry.text;
        }
    }
    return nullptr;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

// The table text is itself the format string and the label its only argument, so a table entry
// must hold exactly one %s and no other conversion. With the label "sync mode ... " and value 2 in
// kSyncModeLog, the text "%saudio" prints as "sync mode ... audio".
template <size_t N> void _logEnum(const char* label, const EnumText (&table)[N], int32_t value) {
    if (const char* text = _enumText(table, value)) {
        IzLogPrint(text, label);
    } else {
        // A value outside the table still shows its number: kFileType has no entry for 4, so 4
        // prints as unknown(4) after the label.
        IzLogPrint("%sunknown(%d)", label, value);
    }
}

// The on-screen rows of one dump.
class Rows {
public:
    // The push comes before colour and size are set, so both settings fall between it and the pop
    // in End(). No destructor does the pop: code that builds a Rows must call End() before it
    // returns.
    Rows(unsigned x, unsigned y, unsigned size, uint32_t color) : m_x(int(x)), m_y(int(y)), m_size(int(size)) {
        HyDPrintPush();
        HyDPrintSetColor(color);
        HyDPrintSetSize(int(size));
    }
    // The result of the pop becomes the return value of the drawing methods below, so End() is
    // their last step.
    int End() { return HyDPrintPop(); }
    // One text size per row: with y 20 and size 16, row 3 lands at 68.
    int Y(int row) const { return m_y + row * m_size; }
    int X() const { return m_x; }
    // On-screen twin of _logEnum, with the same rule for the table texts: one %s, which takes the
    // label.
    template <size_t N> void Enum(int row, const char* label, const EnumText (&table)[N], int32_t value) {
        if (const char* text = _enumText(table, value)) {
            KfPrint(m_x, Y(row), text, label);
        } else {
            KfPrint(m_x, Y(row), "%sunknown(%d)", label, value);
        }
    }

private:
    int m_x;
    int m_y;
    int m_size;
};

#pragma GCC diagnostic pop

// The tables down to kLumiKey serve the on-screen rows, those from kEntryKind on serve the log.
// Codes 0 to 3 here appear again in kBufferFormatLog, so a new buffer format needs a line in both.
const EnumText kFrameFormat[] = {{0, "%sDEFAULT"}, {1, "%sMB YCC"}, {2, "%sMB ARGB"}, {3, "%sPL YCC"}};
// The growing indent gives each picture type its own column, so a change between I, P, B and D
// shows as a sideways shift on screen.
const EnumText kPictureType[] = {{1, "%sI"}, {2, "%s P"}, {3, "%s  B"}, {4, "%s   D"}};
const EnumText kFrameType[] = {{0, "%sUNKNOWN"}, {1, "%sPROGRESSIVE"}, {2, "%sINTERLACE"}};
const EnumText kPlayerStatus[] = {
    {0, "%sSTOP"}, {1, "%sPREP"}, {2, "%sPLAYING"}, {3, "%sPLAYEND"}, {4, "%sERROR"}};
const EnumText kSyncMode[] = {{0, "%sNONE"}, {1, "%sV-SYNC"}, {2, "%sAUDIO"}};
const EnumText kFrameSync[] = {{0, "%sTIME"}, {1, "%sNONE"}};
// The same six codes stand in kCompositionLog. Codes 49 and 65 also have constants below, which
// select the extra parameter rows in DrawControlInfo.
const EnumText kComposition[] = {{0, "%sAUTO"},       {17, "%sOPAQ"}, {33, "%sALPHA FULL"},
                                 {49, "%sALPHA LUMI"}, {65, "%sALPHA 3VAL"}, {257, "%sZ"}};
const EnumText kLumiKey[] = {{0, "%sBLACK"}, {1, "%sWHITE"}};

const EnumText kEntryKind[] = {{0, "%snormal"}, {1, "%safs"}, {2, "%smemory"}};
const EnumText kSoundType[] = {{0, "%sKDX"}, {1, "%sKHX"}, {2, "%sDOLLBY"}, {3, "%sMULTI"}};
const EnumText kFileType[] = {{1, "%sSfd data (video+sound)"},
                              {2, "%sSfd video (video only)"},
                              {3, "%sSfd data (video only)"},
                              {5, "%sMPEG-2 Transport Stream"}};
const EnumText kCompositionLog[] = {{0, "%sauto"},           {17, "%sopaque"},       {33, "%salpha full"},
                                    {49, "%salpha luminous"}, {65, "%salpha 3 value"}, {257, "%sZ"}};
const EnumText kBufferFormatLog[] = {
    {0, "%sdefault"}, {1, "%sYCC 4:2:0 Macroblock"}, {2, "%sRGB 32bit Macroblock"}, {3, "%sYCC 4:2:0 Plane"}};
const EnumText kSyncModeLog[] = {{0, "%snone"}, {1, "%sV-Sync"}, {2, "%saudio"}};
const EnumText kFrameSyncLog[] = {{0, "%stime"}, {1, "%snone"}};
const EnumText kWorkKind[] = {{0, "%ssystem heap"}, {1, "%suser heap"}, {2, "%suser free area"}};

// DrawControlInfo asks the player for channel and frame counts only in these two states.
constexpr int32_t kStatusPlaying = 2;
constexpr int32_t kStatusEnd = 3;
constexpr int32_t kCompositionLuminous = 49;
constexpr int32_t kCompositionThreeValue = 65;

}  // namespace

void MlSfdBase::ShowBaseInfo() {
    IzLogPrint("\n[mlsfd]-- base.\n");
    IzLogPrint("\tID  ... %u", m_id);
    IzLogPrint("\tTTL ... %d", m_ttl);
    IzLogPrint("--");
}

// Fills rows 0 to 18 from the frame record held in the control. It asks the player for nothing, so
// it needs no handle, unlike DrawControlInfo.
int MlSfdControl::DrawFrameInfo(unsigned x, unsigned y, unsigned size, uint32_t color) {
    const MwsfdFrmObj& f = m_frame;
    Rows rows(x, y, size, color);
    KfPrint(rows.X(), rows.Y(0), "BUFADR        %p", static_cast<void*>(f.bufadr));
    rows.Enum(1, "BUFFMT        ", kFrameFormat, f.buffmt);
    KfPrint(rows.X(), rows.Y(2), "WIDTH         %d", f.width);
    KfPrint(rows.X(), rows.Y(3), "HEIGHT        %d", f.height);
    KfPrint(rows.X(), rows.Y(4), "X MB          %d", f.x_mb);
    KfPrint(rows.X(), rows.Y(5), "Y MB          %d", f.y_mb);
    rows.Enum(6, "PTYPE         ", kPictureType, f.ptype);
    // The rate is kept in thousandths of a frame per second: 29970 shows as 29.97.
    KfPrint(rows.X(), rows.Y(7), "FPS           %.2f", f.fps / 1000.0);
    KfPrint(rows.X(), rows.Y(8), "FRM NO        %d", f.fno);
    KfPrint(rows.X(), rows.Y(9), "TIME          %d", f.time);
    KfPrint(rows.X(), rows.Y(10), "TIME UNIT     %d", f.tunit);
    KfPrint(rows.X(), rows.Y(11), "CONCAT CNT    %d", f.concat_cnt);
    KfPrint(rows.X(), rows.Y(12), "FNO PER FILE  %d", f.fno_per_file);
    KfPrint(rows.X(), rows.Y(13), "TIME PER FILE %d", f.time_per_file);
    KfPrint(rows.X(), rows.Y(14), "ERR CNT       %d", f.errcnt);
    KfPrint(rows.X(), rows.Y(15), "ERR RCV CNT   %d", f.rcvcnt);
    KfPrint(rows.X(), rows.Y(16), "USER DAT      %p", static_cast<void*>(f.usrdatbuf));
    KfPrint(rows.X(), rows.Y(17), "USER DAT SISE %d", f.usrdatlen);
    rows.Enum(18, "FRM TYPE      ", kFrameType, f.frmtype);
    return rows.End();
}

int MlSfdControl::DrawControlInfo(unsigned x, unsigned y, unsigned size, uint32_t color) {
    MWPLY* h = m_handle;
    // This return has to stay ahead of the Rows object: nothing has been pushed yet, so leaving
    // without End() keeps push and pop paired.
    if (!h) {
        return 0;
    }
    Rows rows(x, y, size, color);
    // Read once, so that row 0 and the choice of the optional rows below go by the same state even
    // if the player moves on in between.
    const int32_t status = mwPlyGetStat(h);
    rows.Enum(0, "STAT      ", kPlayerStatus, status);
    KfPrint(rows.X(), rows.Y(1), "VOLUME    %d", mwPlyGetOutVol(h));
    KfPrint(rows.X(), rows.Y(2), "PAN  L    %d", mwPlyGetOutPan(h, 0));
    KfPrint(rows.X(), rows.Y(3), "PAN  R    %d", mwPlyGetOutPan(h, 1));
    rows.Enum(4, "SYNC MODE ", kSyncMode, mwPlyGetSyncMode(h));
    rows.Enum(5, "FRM SYNC  ", kFrameSync, mwPlyGetFrmSync(h));
    KfPrint(rows.X(), rows.Y(6), "PAUSE     %s", mwPlyIsPause(h) ? "Yes" : "No");
    KfPrint(rows.X(), rows.Y(7), "POOL      %d", mwPlyGetNumDecPool(h));
    KfPrint(rows.X(), rows.Y(8), "DROP FRM  %d", mwPlyGetNumDropFrm(h));
    KfPrint(rows.X(), rows.Y(9), "DEC  SKIP %d", mwPlyGetNumSkipDec(h));
    KfPrint(rows.X(), rows.Y(10), "DISP SKIP %d", mwPlyGetNumSkipDisp(h));
    // First free row after the fixed ones. The three stream rows move it from 11 to 14, so the
    // composition rows close up without a gap when those are absent.
    int row = 11;
    if (status == kStatusPlaying || status == kStatusEnd) {
        KfPrint(rows.X(), rows.Y(11), "AUDIO CH  %d", mwPlyGetNumAudioCh(h));
        KfPrint(rows.X(), rows.Y(12), "VIDEO CH  %d", mwPlyGetNumVideoCh(h));
        KfPrint(rows.X(), rows.Y(13), "TOTAL FRM %d", mwPlyGetTotalFrmNum(h));
        row = 14;
    }
    const int32_t composition = mwPlyFxGetCompoMode(h);
    rows.Enum(row, "COMPO     ", kComposition, composition);
    // Luminous and three-value composition each add three parameter rows, at row + 1 to row + 3.
    // While playing these are rows 15 to 17, in the stopped state rows 12 to 14.
    if (composition == kCompositionLuminous) {
        // Starting from zero gives the rows a defined value should the call leave one unwritten.
        int32_t in = 0, out = 0, key = 0;
        mwPlyFxGetLumiPrm(h, &in, &out, &key);
        KfPrint(rows.X(), rows.Y(row + 1), "LUMI IN   %d", in);
        KfPrint(rows.X(), rows.Y(row + 2), "LUMI OUT  %d", out);
        rows.Enum(row + 3, "LUMI KEY  ", kLumiKey, key);
    } else if (composition == kCompositionThreeValue) {
        int32_t zero = 0, half = 0, full = 0;
        mwPlyFxGetAlp3Prm(h, &zero, &half, &full);
        KfPrint(rows.X(), rows.Y(row + 1), "3VAL ZERO %d", zero);
        KfPrint(rows.X(), rows.Y(row + 2), "3VAL HALF %d", half);
        KfPrint(rows.X(), rows.Y(row + 3), "3VAL FULL %d", full);
    }
    return rows.End();
}

// Lists the registered movies, the sound work, the header analysis, the creation record and the
// player's modes. The parts that need an analysis result or a handle are skipped when there is
// none, so a dump also works before a player exists.
void MlSfdControl::ShowControlInfo() {
    IzLogPrint("\n[mlsfd]-- control.\n");
    int n = 0;
    for (const MlSfdMovieEntry* e = m_movies; e; e = e->next, n++) {
        IzLogPrint("\tfile[%d]", n);
        _logEnum("\t\tmode     ... ", kEntryKind, e->kind);
        // Each source field is listed only when its pointer is set. The file id goes with the
        // manager and the size with the data, as neither says anything alone.
        if (e->directory) {
            IzLogPrint("\t\tdir      ... %s", e->directory);
        }
        if (e->file_name) {
            IzLogPrint("\t\tfname    ... %s", e->file_name);
        }
        if (e->full_path) {
            IzLogPrint("\t\tfpath    ... %s", e->full_path);
        }
        if (e->manager) {
            IzLogPrint("\t\tptman    ... %d", e->manager->GetPartitionId());
            IzLogPrint("\t\tfid      ... %d", e->file_id);
        }
        if (e->data) {
            IzLogPrint("\t\tdata     ... %p", e->data);
            IzLogPrint("\t\tdsize    ... %u", e->size);
        }
    }
    _logEnum("\tsound type ... ", kSoundType, m_soundType);
    IzLogPrint("\tsound work ... %p", m_soundWork);
    // A missing analyzer and one whose Get() returns null both end up as a null inf, and the whole
    // analysis block is left out.
    if (const MwsfdHdrInf* inf = m_analyzer ? m_analyzer->Get() : nullptr) {
        IzLogPrint("\tanalyze result");
        IzLogPrint("\t\tplayable     ... %s", inf->valid ? "yes" : "no");
        _logEnum("\t\tftype        ... ", kFileType, inf->ftype);
        IzLogPrint("\t\twidth        ... %d", inf->width);
        IzLogPrint("\t\theight       ... %d", inf->height);
        IzLogPrint("\t\tfps          ... %.3f", inf->fps / 1000.0);
        IzLogPrint("\t\tfrequence    ... %d", inf->sfreq);
        IzLogPrint("\t\taudio ch num ... %d", inf->nch);
        IzLogPrint("\t\tframe num    ... %d", inf->frmnum);
    }
    // The creation record is a member, so it prints with or without a handle, while the modes
    // further down have to be asked from the player.
    const MwsfdCrePrm& c = m_creation;
    IzLogPrint("\thandle param");
    _logEnum("\t\tftype      ... ", kFileType, c.stream_kind);
    IzLogPrint("\t\tmax bps    ... %d", c.max_bps);
    IzLogPrint("\t\tmax width  ... %d", c.max_width);
    IzLogPrint("\t\tmax height ... %d", c.max_height);
    IzLogPrint("\t\tframe pool ... %d", c.nfrm_pool_wk);
    IzLogPrint("\t\tmax stream ... %d", c.input_ring_sec);
    IzLogPrint("\t\twork       ... %p", c.work_area);
    IzLogPrint("\t\twork size  ... %d", c.work_area_size);
    _logEnum("\t\tcompo mode ... ", kCompositionLog, c.composition);
    _logEnum("\t\tbuf format ... ", kBufferFormatLog, c.buffmt);
    if (m_handle) {
        _logEnum("\tsync mode ... ", kSyncModeLog, mwPlyGetSyncMode(m_handle));
        _logEnum("\tframe get sync ... ", kFrameSyncLog, mwPlyGetFrmSync(m_handle));
        IzLogPrint("\tpause ... %s", mwPlyIsPause(m_handle) ? "yes" : "no");
    }
    IzLogPrint("\taudio channel ... %d", int(m_audioCh));
    IzLogPrint("\tvideo channel ... %d", int(m_videoCh));
    IzLogPrint("\tcipher keycode ... %s", m_key[0] ? m_key : "non");
    IzLogPrint("--");
}

// Walks three lists in turn: heaps, memory areas, then live allocations. Within the first two the
// order is the one in which AllocWork tries the entries; allocations come newest first, because
// _pushAlloc puts each at the head.
void MlSfdWork::ShowWorkInfo() {
    IzLogPrint("\n[mlsfd]-- work.\n");
    int n = 0;
    for (const MlSfdHeapInfo* h = m_heaps; h; h = h->next, n++) {
        char* area = static_cast<char*>(h->heap->GetArea());
        const unsigned size = h->heap->GetSize(0);
        IzLogPrint("\theap[%d]", n);
        IzLogPrint("\t\ttop      ... %p", static_cast<void*>(area));
        // The end is one past the last byte, by byte arithmetic on the char pointer: top 0x1000
        // and size 0x200 give 0x1200.
        IzLogPrint("\t\tend      ... %p", static_cast<void*>(area + size));
        IzLogPrint("\t\tsize     ... %u", size);
        IzLogPrint("\t\talign    ... %u", h->heap->GetAlign(0));
        IzLogPrint("\t\tmax sum  ... %d", int(h->max_sum));
        IzLogPrint("\t\tmax one  ... %d", int(h->max_one));
        IzLogPrint("\t\tmin one  ... %d", int(h->min_one));
        IzLogPrint("\t\tuse size ... %d", int(h->use_size));
        IzLogPrint("\t\tpriority ... %d", int(h->priority));
    }
    n = 0;
    for (const MlSfdMemInfo* m = m_memories; m; m = m->next, n++) {
        IzLogPrint("\tdirect addr[%d]", n);
        IzLogPrint("\t\tbuf      ... %p", m->buffer);
        IzLogPrint("\t\tbufsize  ... %u", m->size);
        IzLogPrint("\t\tmax one  ... %d", int(m->max_one));
        IzLogPrint("\t\tmin one  ... %d", int(m->min_one));
        IzLogPrint("\t\tuse size ... %d", int(m->use_size));
        IzLogPrint("\t\tpriority ... %d", int(m->priority));
    }
    n = 0;
    unsigned total = 0;
    for (const MlSfdAllocInfo* a = m_allocs; a; a = a->next, n++) {
        IzLogPrint("\twork[%d]", n);
        _logEnum("\t\ttype      ... ", kWorkKind, int32_t(a->kind));
        // This is the aligned address handed to the caller, while the block printed below is where
        // the underlying space starts; they differ when alignment moved the pointer up.
        IzLogPrint("\t\tptr       ... %p", a->pointer);
        IzLogPrint("\t\tsize      ... %u", a->size);
        IzLogPrint("\t\twork      ... %p", a->block);
        IzLogPrint("\t\twork size ... %u", a->work_size);
        // Adds what callers asked for, not work_size, so padding stays out: a 100-byte request
        // that took 112 bytes counts as 100.
        total += a->size;
    }
    IzLogPrint("%s", "");
    IzLogPrint("\tuse work total ... %u", total);
    IzLogPrint("--");
}

int MlSfdDisplay::DrawDisplayInfo(unsigned x, unsigned y, unsigned size, uint32_t color) {
    Rows rows(x, y, size, color);
    KfPrint(rows.X(), rows.Y(0), "W/H  %.3f/%.3f", double(m_drawWidth), double(m_drawHeight));
    KfPrint(rows.X(), rows.Y(1), "POS  %.3f/%.3f", double(m_position.x), double(m_position.y));
    KfPrint(rows.X(), rows.Y(2), "Z    %.3f", double(m_position.z));
    // Colours 0 and 2 share this row, 1 and 3 the next, so the columns read 0 above 1 and 2 above
    // 3.
    KfPrint(rows.X(), rows.Y(3), "COL  0x%08X/0x%08X", m_baseColor[0], m_baseColor[2]);
    KfPrint(rows.X(), rows.Y(4), "     0x%08X/0x%08X", m_baseColor[1], m_baseColor[3]);
    // Row 5 is left empty, which separates the draw settings from position and colour.
    KfPrint(rows.X(), rows.Y(6), "FILTER     %d", int(m_filterMode));
    KfPrint(rows.X(), rows.Y(7), "SORT GRP   %d", int(m_sortGroup));
    KfPrint(rows.X(), rows.Y(8), "BLEND MODE %d", int(m_blendMode));
    return rows.End();
}
