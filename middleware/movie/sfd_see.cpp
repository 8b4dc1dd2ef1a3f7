// Seeking: seek record, head analysis, time and position conversion, the
// seek operation and the I-picture start.
#include "middleware/movie/sfd_see.h"

#include <cstring>

#include "middleware/movie/sfd_exe.h"
#include "middleware/movie/sfd_pl2.h"

// Keeps a caller-supplied seek record up to date and uses it to estimate positions and start
// seeks. SFD_InitSeek prepares the record and SFD_EntrySeek attaches it to a handle; the setters
// and SFSEE_ExecServer then fill it, and a change to a rate input makes _sfseeCalcEffRate choose
// the effective byte rate again. The conversions work from that rate once the head analysis is
// done. SFD_Seek stops the handle, stores the target and passes the seek operation to the units.
// The I-picture start is separate: it lives in the handle and needs no seek record.
enum : uint32_t {
    SFD_ERR_HN_ENTRYSEEK = 0xFF000151u,
    SFD_ERR_HN_SETSEEKPOSTBL = 0xFF000152u,
    SFD_ERR_HN_STARTHEADANALY = 0xFF000153u,
    SFD_ERR_HN_ISHEADANALYEND = 0xFF000154u,
    SFD_ERR_HN_ISSEEKABLE = 0xFF000155u,
    SFD_ERR_HN_CNVTIMETOPOS = 0xFF000156u,
    SFD_ERR_HN_CNVPOSTOTIME = 0xFF000157u,
    SFD_ERR_HN_SEEK = 0xFF000158u,
    SFD_ERR_HN_SETFILESIZE = 0xFF000159u,
    SFD_ERR_HN_SETTOTTIME = 0xFF00015Au,
    SFD_ERR_HN_SETBYTERATE = 0xFF00015Bu,
    SFD_ERR_HN_SETSEEKPOS = 0xFF00015Cu
};

// A handle that fails SFLIB_CheckHn cannot be used to hold the error, so the code is reported with
// a null handle.
static int32_t _sfseeDeadHn(uint32_t code) {
    return SFLIB_SetErr(nullptr, (int32_t)code);
}

// a * b / c in 64 bits, clamped to 32 bits; 0 for a divisor of 0 or less.
static int32_t _sfseeMulDiv(int64_t a, int64_t b, int64_t c) {
    if (c <= 0)
        return 0;
    // Multiplying before dividing keeps the fraction that an early division would drop; the
    // quotient truncates toward zero.
    int64_t v = a * b / c;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return (int32_t)v;
}

// The counts of -8 and positions of -1 mark values as unset. _sfseeCalcEffRate tests for counts
// above 0, so an unset length never enters a division. A null array or an n of 0 or less does
// nothing.
int32_t SFD_InitSeek(SfdSeekRec* recs, int32_t n) {
    for (int32_t i = 0; recs != nullptr && i < n; i++) {
        SfdSeekRec* r = &recs[i];
        memset(r, 0, sizeof(*r));
        r->pb_count = -8;
        r->pb_ticks = 1;
        r->vplay = -1;
        r->aplay = -1;
        r->tot_count = -8;
        r->tot_ticks = 1;
        r->seek_pos = -1;
    }
    return 0;
}

// Sources are tried in order: the caller's rate, file size over total time, the analysed rate,
// then data start over playback length. A file of 3000000 bytes with a total time of 60000/1000
// gives 3000000 * 1000 / 60000 = 50000 bytes per second.
static void _sfseeCalcEffRate(SfdSeekRec* r) {
    if (r->byte_rate > 0)
        r->eff_rate = r->byte_rate;
    else if (r->file_size > 0 && r->tot_count > 0 && r->tot_ticks > 0)
        r->eff_rate = _sfseeMulDiv(r->file_size, r->tot_ticks, r->tot_count);
    else if (r->anly_rate > 0)
        r->eff_rate = r->anly_rate;
    else if (r->data_start > 0 && r->pb_count > 0 && r->pb_ticks > 0)
        r->eff_rate = _sfseeMulDiv(r->data_start, r->pb_ticks, r->pb_count);
    else
        r->eff_rate = r->anly_rate;
}

static SfdSeekRec* _sfseeRec(SFD_HANDLE hn) {
    return (SfdSeekRec*)hn->seek;
}

// Only the pointer is kept, so the record must outlive its use by the handle. The setters below
// return 0 without storing anything while no record is attached, so attach it first.
int32_t SFD_EntrySeek(SFD_HANDLE hn, SfdSeekRec* rec) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfseeDeadHn(SFD_ERR_HN_ENTRYSEEK);
    hn->seek = rec;
    return 0;
}

int32_t SFD_SetSeekPosTbl(SFD_HANDLE hn, const int32_t* table) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfseeDeadHn(SFD_ERR_HN_SETSEEKPOSTBL);
    if (SfdSeekRec* r = _sfseeRec(hn)) {
        r->pos_tbl = table;
        _sfseeCalcEffRate(r);
    }
    return 0;
}

int32_t SFD_SetFileSize(SFD_HANDLE hn, int32_t bytes) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfseeDeadHn(SFD_ERR_HN_SETFILESIZE);
    if (SfdSeekRec* r = _sfseeRec(hn)) {
        r->file_size = bytes;
        _sfseeCalcEffRate(r);
    }
    return 0;
}

int32_t SFD_SetTotTime(SFD_HANDLE hn, int32_t count, int32_t ticks) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfseeDeadHn(SFD_ERR_HN_SETTOTTIME);
    if (SfdSeekRec* r = _sfseeRec(hn)) {
        r->tot_count = count;
        r->tot_ticks = ticks;
        _sfseeCalcEffRate(r);
    }
    return 0;
}

int32_t SFD_SetByteRate(SFD_HANDLE hn, int32_t rate) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfseeDeadHn(SFD_ERR_HN_SETBYTERATE);
    if (SfdSeekRec* r = _sfseeRec(hn)) {
        r->byte_rate = rate;
        _sfseeCalcEffRate(r);
    }
    return 0;
}

int32_t SFD_SetSeekPos(SFD_HANDLE hn, int32_t pos) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfseeDeadHn(SFD_ERR_HN_SETSEEKPOS);
    if (SfdSeekRec* r = _sfseeRec(hn))
        r->seek_pos = pos;
    return 0;
}

int32_t SFD_StartHeadAnaly(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfseeDeadHn(SFD_ERR_HN_STARTHEADANALY);
    // The condition is set before standby so that it is already in effect when preparation begins.
    SFD_SetCond(hn, SFD_COND_HEAD_ANALY, 1);
    return SFD_Standby(hn);
}

int32_t SFD_IsHeadAnalyEnd(SFD_HANDLE hn, int32_t* flag) {
    if (SFLIB_CheckHn(hn) != 0) {
        if (flag != nullptr)
            *flag = 0;
        return _sfseeDeadHn(SFD_ERR_HN_ISHEADANALYEND);
    }
    const SfdSeekRec* r = _sfseeRec(hn);
    if (flag != nullptr)
        *flag = r != nullptr ? r->done : 0;
    return 0;
}

// Needs a finished analysis as well as a table or a positive rate; a rate set by the caller is not
// enough by itself.
static int32_t _sfseeIsSeekAble(SFD_HANDLE hn) {
    const SfdSeekRec* r = _sfseeRec(hn);
    return r != nullptr && r->done && (r->pos_tbl != nullptr || r->eff_rate > 0) ? 1 : 0;
}

int32_t SFD_IsSeekAble(SFD_HANDLE hn, int32_t* flag) {
    if (SFLIB_CheckHn(hn) != 0) {
        if (flag != nullptr)
            *flag = 0;
        return _sfseeDeadHn(SFD_ERR_HN_ISSEEKABLE);
    }
    if (flag != nullptr)
        *flag = _sfseeIsSeekAble(hn);
    return 0;
}

// The position is cleared before the checks, so a caller reads 0 when no conversion is possible.
// At 50000 bytes per second, a time of 2500/1000 gives 125000.
int32_t SFD_CnvTimeToPos(SFD_HANDLE hn, int32_t count, int32_t ticks, int32_t* pos) {
    if (pos == nullptr)
        return 0;
    *pos = 0;
    if (SFLIB_CheckHn(hn) != 0)
        return _sfseeDeadHn(SFD_ERR_HN_CNVTIMETOPOS);
    const SfdSeekRec* r = _sfseeRec(hn);
    if (!_sfseeIsSeekAble(hn) || r->pos_tbl != nullptr)
        return 0;
    *pos = _sfseeMulDiv(r->eff_rate, count, ticks);
    return 0;
}

// Results are in milliseconds (ticks 1000) once seeking is possible, and (0, 1) before that. At
// 50000 bytes per second, position 125000 gives 125000 * 1000 / 50000 = 2500.
int32_t SFD_CnvPosToTime(SFD_HANDLE hn, int32_t pos, int32_t* count, int32_t* ticks) {
    if (count == nullptr || ticks == nullptr)
        return 0;
    *count = 0;
    *ticks = 1;
    if (SFLIB_CheckHn(hn) != 0)
        return _sfseeDeadHn(SFD_ERR_HN_CNVPOSTOTIME);
    const SfdSeekRec* r = _sfseeRec(hn);
    if (!_sfseeIsSeekAble(hn))
        return 0;
    *ticks = 1000;
    if (r->pos_tbl == nullptr && r->eff_rate > 0)
        *count = _sfseeMulDiv(pos, 1000, r->eff_rate);
    return 0;
}

int32_t SFD_Seek(SFD_HANDLE hn, const int32_t target[3]) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfseeDeadHn(SFD_ERR_HN_SEEK);
    if (_sfseeRec(hn) == nullptr || target == nullptr)
        return 0;
    int32_t ret = SFPLY_Stop(hn);
    if (ret != 0)
        return ret;
    // The stop rebuilds the handle, so the record is fetched again and the conditions and target
    // are written only after it.
    const SfdSeekRec* r = _sfseeRec(hn);
    SFD_SetCond(hn, SFD_COND_HEAD_ANALY, 0);
    // Only a stream known to be absent is switched off; -1, not yet known, leaves the condition as
    // it is.
    if (r != nullptr && r->vplay == 0)
        SFD_SetCond(hn, SFD_COND_VPLAY, 0);
    if (r != nullptr && r->aplay == 0)
        SFD_SetCond(hn, SFD_COND_APLAY, 0);
    memcpy(hn->seek_tgt, target, sizeof(hn->seek_tgt));
    return SFTRN_CallTrSetup(hn, SFD_TROP_SEEK);
}

// Byte rate and its companion word from what the units analysed; 0 while a
// playing stream's unit has not read its header yet.
static int32_t _sfseeHeadAnaly(SFD_HANDLE hn, SfdSeekRec* r) {
    // A unit that is set up and playing must have read its header first, otherwise the rate would
    // be taken from an empty record. SFSEE_ExecServer tries again on its next pass.
    if (SFTRN_IsSetup(hn, SFD_TRSLOT_ADEC) && hn->cond[SFD_COND_APLAY] == 1 && !r->aud.valid)
        return 0;
    if (SFTRN_IsSetup(hn, SFD_TRSLOT_VDEC) && hn->cond[SFD_COND_VPLAY] == 1 && !r->vid.valid)
        return 0;
    int32_t rate, word;
    if (SFTRN_IsSetup(hn, SFD_TRSLOT_DEMUX)) {
        r->mps.valid = 1;
        rate = r->mps.rate;
        word = r->mps.word;
        if (r->fhd.processed) {
            // Major and minor join into one comparable number: version 1.7 becomes 107, the last
            // one that gets the payload correction below.
            int32_t mux_ver = r->fhd.ver_major * 100 + r->fhd.ver_minor;
            if (r->fhd.byte_rate > 0) {
                rate = r->fhd.byte_rate;
                // With a file size and a video length in milliseconds the average over the whole
                // file replaces the header's rate: 3000000 bytes over 60000 ms give 50000.
                if (r->file_size > 0 && r->fhd.maxlen_vid > 0)
                    rate = _sfseeMulDiv(r->file_size, 1000, r->fhd.maxlen_vid);
            } else if (mux_ver <= 107) {
                // Old muxers counted the rate over the payload of a pack only.
                rate = _sfseeMulDiv(r->mps.rate, 2048, 2018);
            }
        }
    } else if (r->vid.valid) {
        rate = r->vid.rate;
        word = r->vid.word;
    } else {
        rate = r->aud.rate;
        word = r->aud.word;
    }
    r->anly_rate = rate;
    r->anly_word = word;
    r->done = 1;
    _sfseeCalcEffRate(r);
    return 1;
}

void SFSEE_ExecServer(SFD_HANDLE hn) {
    SfdSeekRec* r = _sfseeRec(hn);
    if (r == nullptr)
        return;
    // The analysis repeats on each pass until it succeeds; the steps below wait for it.
    if (!r->done && !_sfseeHeadAnaly(hn, r))
        return;
    if (hn->cond[SFD_COND_CONCAT] != 0)
        return;
    int changed = 0;
    if (r->data_start <= 0) {
        // The reader's position counts from where reading began, so the seek position is added to
        // it. A target whose second word is -3 counts from 0; otherwise a seek_pos of -1 leaves
        // the data start unset.
        int32_t start = hn->seek_tgt[1] == -3 ? 0 : r->seek_pos;
        int32_t reader = hn->buf[SFD_BUF_SYSTEM].reader;
        // The reader is an index into the unit array and is range checked before use.
        if (start >= 0 && reader >= 0 && reader < SFD_TRSLOT_NUM && hn->tr[reader].stm_pos >= 0) {
            r->data_start = start + hn->tr[reader].stm_pos;
            changed = 1;
        }
    }
    const SfdTimeRec* third = &hn->tim.vtime[2];
    // The length is taken once, from the first positive time, because pb_count is above 0
    // afterwards.
    if (r->pb_count <= 0 && third->time > 0) {
        r->pb_count = third->time;
        r->pb_ticks = third->tunit;
        changed = 1;
    }
    if (changed)
        _sfseeCalcEffRate(r);
}

// The first answer stays until the record is initialised again, so a later preparation with a
// stream switched off does not overwrite it. SFD_Seek reads these values.
void SFSEE_FixAvPlay(SFD_HANDLE hn, int32_t vplay, int32_t aplay) {
    SfdSeekRec* r = _sfseeRec(hn);
    if (r == nullptr)
        return;
    if (r->vplay < 0)
        r->vplay = vplay;
    if (r->aplay < 0)
        r->aplay = aplay;
}

// The table is kept by pointer and must stay alive while the start is in effect. The record is
// cleared before the range check, so a rejected start also cancels an earlier one.
int32_t SFD_SetIpicturePara(SFD_HANDLE hn, int32_t start, int32_t pictures, const int32_t* table, int32_t size,
                            int32_t align) {
    if (SFLIB_CheckHn(hn) != 0)
        return -1;
    SfdIpic* ip = &hn->ipic;
    memset(ip, 0, sizeof(*ip));
    if (table == nullptr)
        return 0;
    // A start entry outside the table would be read past its end.
    if (start < 0 || start >= size)
        return -1;
    int32_t nskip = 0;
    // Reading starts at an aligned block, so pictures earlier in the same block arrive first and
    // must be skipped. With align 2048, offsets 0, 1500, 2100, 3000 and start 3, the block is 1;
    // only 2100 shares it, so nskip is 1.
    if (align > 1) {
        int32_t block = table[2 * start] / align;
        for (int32_t i = 0; i < start; i++)
            if (table[2 * i] / align == block)
                nskip++;
    }
    ip->active = 1;
    ip->nskip = nskip;
    ip->start_idx = start;
    ip->ndec = pictures;
    ip->table = table;
    ip->table_size = size;
    ip->align = align;
    return 0;
}

// Skips until the handle's skip count reaches nskip, then lets ndec pictures through, then skips
// the rest. With nskip 1 and ndec 2, the first picture is skipped, the next two are decoded and
// later ones are skipped.
int32_t SFSEEKI_IsSkip(SFD_HANDLE hn, int32_t* active) {
    const SfdIpic* ip = &hn->ipic;
    if (active != nullptr)
        *active = ip->active;
    if (!ip->active)
        return 0;
    if (hn->plyinf.nskip < ip->nskip)
        return 1;
    if (hn->plyinf.ndec < ip->ndec)
        return 0;
    return 1;
}
