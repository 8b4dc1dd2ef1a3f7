// Transfer units of the movie player core: entry list, slots and the graph.
#include "middleware/movie/sfd_trn.h"

#include "middleware/movie/sfd_ply.h"

// Drives the transfer units through their function tables and joins a handle's slots to its
// buffers. The library-wide unit list is copied and initialised once. After that, SFTRN_InitHn
// fills the slot records of each handle and picks a graph from the slots that hold a unit. Later
// operations reach a unit through SFTRN_CallTrtTrif, which looks up the table of the slot. A null
// table or operation counts as success, while the first non-zero result ends a walk over units or
// slots.
static int32_t _sftrnCallTrEntry(const SfdTrIf* const* list, int32_t op) {
    if (list == nullptr)
        return 0;
    for (int i = 0; i < SFD_TRENTRY_MAX && list[i] != nullptr; i++) {
        SfdTrFn fn = list[i]->op[op];
        if (fn == nullptr)
            continue;
        int32_t ret = fn(nullptr, 0, 0, 0);
        if (ret != 0)
            return ret;
    }
    return 0;
}

int32_t SFTRN_Init(const SfdTrIf** copy, const SfdTrIf* const* list) {
    bool ended = list == nullptr;
    // All 15 entries of copy are written, with nulls from the end of the list onward, so copy must
    // have room for 15. A full list gets no terminator, which is why the walk over it is also
    // bounded by SFD_TRENTRY_MAX.
    for (int i = 0; i < SFD_TRENTRY_MAX; i++) {
        if (!ended && list[i] == nullptr)
            ended = true;
        copy[i] = ended ? nullptr : list[i];
    }
    return _sftrnCallTrEntry(copy, SFD_TROP_INIT);
}

int32_t SFTRN_Finish(const SfdTrIf* const* list) {
    return _sftrnCallTrEntry(list, SFD_TROP_FINISH);
}

static int _sftrnSlotValid(int32_t slot) {
    return slot >= 0 && slot < SFD_TRSLOT_NUM;
}

// Slot s writes buffer b as its output k.
static void _sftrnWrite(SFD_HANDLE hn, int32_t s, int32_t k, int32_t b) {
    // Each link is stored on both sides, so a slot can find its buffer and a buffer its slot; the
    // two must change together.
    hn->tr[s].out_buf[k] = b;
    hn->buf[b].writer = s;
}

// Buffer b feeds slot s.
static void _sftrnFeed(SFD_HANDLE hn, int32_t b, int32_t s) {
    hn->buf[b].reader = s;
    hn->tr[s].in_buf = b;
}

// A decoding chain: the input buffer feeds the decoder, whose output reaches
// the output slot directly or through the filter when one is set up.
static void _sftrnChain(SFD_HANDLE hn, int32_t in, int32_t dec, int32_t dec_out, int32_t filter, int32_t filter_out,
                        int32_t out) {
    _sftrnFeed(hn, in, dec);
    _sftrnWrite(hn, dec, 0, dec_out);
    // An empty filter slot is bypassed: dec_out then feeds the output slot itself and filter_out
    // stays out of the graph.
    if (SFTRN_IsSetup(hn, filter)) {
        _sftrnFeed(hn, dec_out, filter);
        _sftrnWrite(hn, filter, 0, filter_out);
        _sftrnFeed(hn, filter_out, out);
    } else {
        _sftrnFeed(hn, dec_out, out);
    }
}

static void _sftrnVideoChain(SFD_HANDLE hn) {
    _sftrnChain(hn, SFD_BUF_VIDEO, SFD_TRSLOT_VDEC, SFD_BUF_VFRM, SFD_TRSLOT_VFILTER, SFD_BUF_VFRM_FILTERED,
                SFD_TRSLOT_VOUT);
}

static void _sftrnAudioChain(SFD_HANDLE hn) {
    _sftrnChain(hn, SFD_BUF_AUDIO, SFD_TRSLOT_ADEC, SFD_BUF_ADEC, SFD_TRSLOT_AFILTER, SFD_BUF_ADEC_FILTERED,
                SFD_TRSLOT_AOUT);
}

static void _sftrnUserChain(SFD_HANDLE hn) {
    _sftrnFeed(hn, SFD_BUF_USER, SFD_TRSLOT_UOUT);
}

static void _sftrnPlayOff(SFD_HANDLE hn, int32_t idx) {
    // Used for a stream that has no decoder; the flag is cleared in both cond and ucond.
    hn->cond[idx] = 0;
    hn->ucond[idx] = 0;
}

// The slots argument must be the records reached through hn->tr, because the set-up tests and
// links below go through the handle. The handle's conditions must already be filled in, since the
// graph clears playback flags in them.
int32_t SFTRN_InitHn(SFD_HANDLE hn, SfdTrSlot* slots, const SfdCrePara* cp, int32_t flag) {
    (void)flag;
    for (int32_t s = 0; s < SFD_TRSLOT_NUM; s++) {
        SfdTrSlot* tr = &slots[s];
        tr->prep = 0;
        tr->term = 0;
        tr->work = nullptr;
        tr->trif = cp->trsetup != nullptr ? cp->trsetup[s] : nullptr;
        tr->in_buf = SFD_BUF_NONE;
        tr->out_buf[0] = tr->out_buf[1] = tr->out_buf[2] = SFD_BUF_NONE;
        tr->stm_pos = -1;
    }
    int vdec = SFTRN_IsSetup(hn, SFD_TRSLOT_VDEC);
    int adec = SFTRN_IsSetup(hn, SFD_TRSLOT_ADEC);
    int uout = SFTRN_IsSetup(hn, SFD_TRSLOT_UOUT);
    // With a demultiplexer each stream is joined independently. Without one the input slot can
    // feed a single buffer, so video is preferred over audio and audio over user data.
    if (SFTRN_IsSetup(hn, SFD_TRSLOT_DEMUX)) {
        _sftrnWrite(hn, SFD_TRSLOT_INPUT, 0, SFD_BUF_SYSTEM);
        _sftrnFeed(hn, SFD_BUF_SYSTEM, SFD_TRSLOT_DEMUX);
        if (vdec) {
            _sftrnWrite(hn, SFD_TRSLOT_DEMUX, 0, SFD_BUF_VIDEO);
            _sftrnVideoChain(hn);
        } else {
            _sftrnPlayOff(hn, SFD_COND_VPLAY);
        }
        if (adec) {
            // The demultiplexer's outputs have fixed places, 0 video, 1 audio and 2 user data; a
            // stream without a consumer leaves its place at SFD_BUF_NONE.
            _sftrnWrite(hn, SFD_TRSLOT_DEMUX, 1, SFD_BUF_AUDIO);
            _sftrnAudioChain(hn);
        } else {
            _sftrnPlayOff(hn, SFD_COND_APLAY);
        }
        if (uout) {
            _sftrnWrite(hn, SFD_TRSLOT_DEMUX, 2, SFD_BUF_USER);
            _sftrnUserChain(hn);
        }
    } else if (vdec) {
        _sftrnWrite(hn, SFD_TRSLOT_INPUT, 0, SFD_BUF_VIDEO);
        _sftrnVideoChain(hn);
        _sftrnPlayOff(hn, SFD_COND_APLAY);
    } else if (adec) {
        _sftrnWrite(hn, SFD_TRSLOT_INPUT, 0, SFD_BUF_AUDIO);
        _sftrnAudioChain(hn);
        _sftrnPlayOff(hn, SFD_COND_VPLAY);
    } else if (uout) {
        _sftrnWrite(hn, SFD_TRSLOT_INPUT, 0, SFD_BUF_USER);
        _sftrnUserChain(hn);
        _sftrnPlayOff(hn, SFD_COND_VPLAY);
        _sftrnPlayOff(hn, SFD_COND_APLAY);
    } else {
        return (int32_t)SFD_ERR_TRSETUP;
    }
    return 0;
}

int32_t SFTRN_CallTrSetup(SFD_HANDLE hn, int32_t op) {
    for (int32_t s = 0; s < SFD_TRSLOT_NUM; s++) {
        int32_t ret = SFTRN_CallTrtTrif(hn, s, op, 0, 0);
        if (ret != 0)
            return ret;
    }
    return 0;
}

int32_t SFTRN_CallTrtTrif(SFD_HANDLE hn, int32_t slot, int32_t op, intptr_t a, intptr_t b) {
    // An out-of-range slot or operation also gives 0, so the caller cannot tell a skipped call
    // from a successful one.
    if (!_sftrnSlotValid(slot) || op < 0 || op >= SFD_TROP_NUM)
        return 0;
    const SfdTrIf* trif = hn->tr[slot].trif;
    if (trif == nullptr || trif->op[op] == nullptr)
        return 0;
    return trif->op[op](hn, a, b, 0);
}

void SFTRN_SetPrepFlg(SFD_HANDLE hn, int32_t slot, int32_t flag) {
    // An invalid slot is ignored here, and the matching getter answers 0 for it.
    if (_sftrnSlotValid(slot))
        hn->tr[slot].prep = flag;
}

int32_t SFTRN_GetPrepFlg(SFD_HANDLE hn, int32_t slot) {
    return _sftrnSlotValid(slot) ? hn->tr[slot].prep : 0;
}

void SFTRN_SetTermFlg(SFD_HANDLE hn, int32_t slot, int32_t flag) {
    if (_sftrnSlotValid(slot))
        hn->tr[slot].term = flag;
}

int32_t SFTRN_GetTermFlg(SFD_HANDLE hn, int32_t slot) {
    return _sftrnSlotValid(slot) ? hn->tr[slot].term : 0;
}

int32_t SFTRN_IsSetup(SFD_HANDLE hn, int32_t slot) {
    return _sftrnSlotValid(slot) && hn->tr[slot].trif != nullptr ? 1 : 0;
}
