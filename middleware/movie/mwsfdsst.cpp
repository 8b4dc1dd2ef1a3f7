// Attached sound streams: slots, the interface registry, the KIX interface.
#include "middleware/movie/mwsfdsst.h"

#include <sys/time.h>

#include <atomic>
#include <cstring>

#include "middleware/kdx/kixp.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/movie/mwsfdply.h"
#include "middleware/movie/mwsfdset.h"
#include "middleware/movie/mwsfdsvm.h"

// Each sound stream is driven through a slot in the movie handle: a type number picks both the
// registered interface table and the slot. MWSST_Create builds a joint and a player core in the
// caller's work, and the per-slot calls then go through the table, skipping entries that are null.
// MWSFD_SetSstCh points the demultiplexer's audio stream at the slot's joint, from which the
// player is fed after MWSST_StartSj. The registry and its counts are shared by all handles, so an
// interface must be registered before a slot of its type is created. The KIX interface at the end
// also keeps a clock that runs on after playback ends.
enum { MWSST_NTYPE = MWSFD_NSST, MWSST_ESID_AUDIO = 0xC0, MWSST_KIX_NTR = 3, MWSST_KIX_NCH = 2 };

// The interface registry: one table and a count of created slots per type.
struct MwsstMng {
    const MwsfdSstIf* tbl[MWSST_NTYPE];
    int32_t cnt[MWSST_NTYPE];
};
static MwsstMng mwsstmng;

void MWSST_SetIfTbl(const MwsfdSstIf* tbl, int32_t type) {
    if (type >= 0 && type < MWSST_NTYPE)
        mwsstmng.tbl[type] = tbl;
}

const MwsfdSstIf* MWSST_GetIfTbl(int32_t type) {
    return type >= 0 && type < MWSST_NTYPE ? mwsstmng.tbl[type] : nullptr;
}

int32_t MWSST_GetIfCount(int32_t type) {
    return type >= 0 && type < MWSST_NTYPE ? mwsstmng.cnt[type] : 0;
}

// The count is tested before it is raised, so init runs only on the step from 0 to 1; a second
// handle creating the same type just makes it 2.
static void _mwsstCountIn(int32_t type, const MwsfdSstIf* ifc) {
    if (mwsstmng.cnt[type]++ == 0 && ifc->init != nullptr)
        ifc->init();
}

// Finish runs on the step from 1 to 0, and the early return keeps the count from going negative,
// which would make a later count-in miss its init.
static void _mwsstCountOut(int32_t type, const MwsfdSstIf* ifc) {
    if (mwsstmng.cnt[type] <= 0)
        return;
    if (--mwsstmng.cnt[type] == 0 && ifc->finish != nullptr)
        ifc->finish(type);
}

int32_t MWSST_IsEnable(const MwsfdSstSlot* slot) {
    return slot->iface != nullptr && slot->created == 1 && slot->core != nullptr ? 1 : 0;
}

// Common gate of the per-slot calls below: a null handle, an index out of range or a slot that is
// not enabled gives null, so callers may use iface and core without further checks.
static MwsfdSstSlot* _mwsstSlot(MWPLY* ply, int32_t idx) {
    if (ply == nullptr || idx < 0 || idx >= MWSFD_NSST || !MWSST_IsEnable(&ply->sst[idx]))
        return nullptr;
    return &ply->sst[idx];
}

// Gives back what a failed creation made: the joint and the interface count.
static void _mwsstUndoCreate(MwsfdSstSlot* s) {
    if (s->sj != nullptr)
        s->sj->vtbl->Destroy(s->sj);
    // The slot's type and interface are read here, so the count must be given back before the slot
    // is zeroed.
    _mwsstCountOut(s->type, s->iface);
    memset(s, 0, sizeof(*s));
}

void* MWSST_Create(MWPLY* ply, int32_t type, void* work, int32_t size, int32_t ch) {
    const MwsfdSstIf* ifc = MWSST_GetIfTbl(type);
    if (ifc == nullptr || ply == nullptr)
        return nullptr;
    MwsfdSstSlot* s = &ply->sst[type];
    // A live player in the slot is torn down first; the memset below would otherwise lose its core
    // and joint.
    if (MWSST_IsEnable(s))
        MWSST_Destroy(s);
    // Counting in comes before any other interface call, so init has run by the time worksize and
    // create are called.
    _mwsstCountIn(type, ifc);
    memset(s, 0, sizeof(*s));
    // Type and interface are stored before anything can fail, because _mwsstUndoCreate takes them
    // from the slot.
    s->type = type;
    s->iface = ifc;
    s->work = work;
    s->wksize = size;
    s->ch = ch;
    // The play switch starts on, so a value set before creation does not survive it. The channel
    // is only recorded here; this function makes no route.
    s->play_sw = 1;
    int32_t core = 0, sj = 0, xtr = 0;
    const int32_t need = ifc->worksize != nullptr ? ifc->worksize(&core, &sj, &xtr) : 0;
    if (work == nullptr || size < need) {
        MWSFSVM_Error("E303111 MWSST_Create: worksize is short.");
        _mwsstUndoCreate(s);
        return nullptr;
    }
    // The work is laid out as core, then joint buffer, then the joint's extra bytes. For KIX the
    // joint starts at offset 431404 and the whole needs 431404 + 81000 + 8192 = 520596 bytes.
    s->sj = SJRBF_Create(static_cast<char*>(work) + core, sj, xtr);
    if (s->sj == nullptr) {
        MWSFSVM_Error("E303112 MWSST_Create: can't create SJ.");
        _mwsstUndoCreate(s);
        return nullptr;
    }
    void* hn = ifc->create != nullptr ? ifc->create(work, core) : nullptr;
    if (hn == nullptr) {
        MWSFSVM_Error("E303112 MWSST_Create: can't create corehn.");
        _mwsstUndoCreate(s);
        return nullptr;
    }
    s->core = hn;
    s->created = 1;
    return hn;
}

// Teardown runs from user to used: the player is stopped and destroyed before the joint it reads
// from, and the interface is counted out last so that finish follows the final destroy. Afterwards
// the slot is no longer enabled, so a second call does nothing.
void MWSST_Destroy(MwsfdSstSlot* slot) {
    if (slot == nullptr || !MWSST_IsEnable(slot))
        return;
    const MwsfdSstIf* ifc = slot->iface;
    if (ifc->stop != nullptr)
        ifc->stop(slot->core);
    slot->created = 0;
    if (ifc->destroy != nullptr)
        ifc->destroy(slot->core, slot->core);
    if (slot->sj != nullptr)
        slot->sj->vtbl->Destroy(slot->sj);
    slot->sj = nullptr;
    slot->core = nullptr;
    _mwsstCountOut(slot->type, ifc);
}

void MWSST_Reset(MWPLY* ply, int32_t idx) {
    MwsfdSstSlot* s = _mwsstSlot(ply, idx);
    if (s == nullptr)
        return;
    // The player is stopped first so that its joint is not reset while it is still reading from
    // it.
    if (s->iface->stop != nullptr)
        s->iface->stop(s->core);
    if (s->sj != nullptr)
        s->sj->vtbl->Reset(s->sj);
}

void MWSST_StartSj(MWPLY* ply, int32_t idx) {
    MwsfdSstSlot* s = _mwsstSlot(ply, idx);
    if (s != nullptr && s->iface->start_sj != nullptr)
        s->iface->start_sj(s->core, s->sj);
}

void MWSST_Stop(MWPLY* ply, int32_t idx) {
    MwsfdSstSlot* s = _mwsstSlot(ply, idx);
    if (s != nullptr && s->iface->stop != nullptr)
        s->iface->stop(s->core);
}

int32_t MWSST_GetStat(MWPLY* ply, int32_t idx) {
    MwsfdSstSlot* s = _mwsstSlot(ply, idx);
    if (s == nullptr || s->iface->get_stat == nullptr)
        return 0;
    return s->iface->get_stat(s->core);
}

int32_t MWSST_GetTime(MWPLY* ply, int32_t idx) {
    MwsfdSstSlot* s = _mwsstSlot(ply, idx);
    if (s == nullptr || s->iface->get_time == nullptr)
        return 0;
    return s->iface->get_time(s->core);
}

void MWSST_Pause(MWPLY* ply, int32_t idx, int32_t sw) {
    MwsfdSstSlot* s = _mwsstSlot(ply, idx);
    if (s != nullptr && s->iface->pause != nullptr)
        s->iface->pause(s->core, sw);
}

void MWSST_SetOutVol(MWPLY* ply, int32_t idx, int32_t vol) {
    MwsfdSstSlot* s = _mwsstSlot(ply, idx);
    if (s != nullptr && s->iface->set_outvol != nullptr)
        s->iface->set_outvol(s->core, vol);
}

int32_t MWSST_GetOutVol(MWPLY* ply, int32_t idx) {
    MwsfdSstSlot* s = _mwsstSlot(ply, idx);
    if (s == nullptr || s->iface->get_outvol == nullptr)
        return 0;
    return s->iface->get_outvol(s->core);
}

void MWSST_SetLnkSw(MWPLY* ply, int32_t idx, int32_t sw) {
    MwsfdSstSlot* s = _mwsstSlot(ply, idx);
    if (s != nullptr && s->iface->set_lnksw != nullptr)
        s->iface->set_lnksw(s->core, sw);
}

void MWSST_TermSupply(MWPLY* ply, int32_t idx) {
    MwsfdSstSlot* s = _mwsstSlot(ply, idx);
    if (s != nullptr && s->iface->term_supply != nullptr)
        s->iface->term_supply(s->core);
}

static int32_t _mwsstIdxOk(int32_t idx) {
    return idx >= 0 && idx < MWSFD_NSST;
}

// Takes the demultiplexer's route to the slot away (its joint is going).
static void _mwsstUnroute(MWPLY* ply, int32_t idx) {
    MWSFD_SetElementOutSj(ply, MWSST_ESID_AUDIO + ply->sst[idx].ch, nullptr, nullptr, nullptr);
}

// With channel 1 in use and 3 requested, the route of 0xC1 is cleared and 0xC3 is led to the
// joint. When the play switch is not 1 or there is no joint, the channel is only remembered for
// later.
void MWSFD_SetSstCh(MWPLY* ply, int32_t idx, int32_t ch) {
    if (!MWSFD_IsValidHn(ply) || !_mwsstIdxOk(idx) || ch < 0 || ch >= MWSFD_NAUD_TBL)
        return;
    MwsfdSstSlot* s = &ply->sst[idx];
    // This must come before s->ch changes, since the old channel number tells which route to
    // remove.
    _mwsstUnroute(ply, idx);
    if (s->play_sw == 1 && s->sj != nullptr)
        MWSFD_SetElementOutSj(ply, MWSST_ESID_AUDIO + ch, s->sj, nullptr, nullptr);
    s->ch = ch;
}

void MWSFD_SetPlaySstSw(MWPLY* ply, int32_t idx, int32_t sw) {
    if (!MWSFD_IsValidHn(ply) || !_mwsstIdxOk(idx))
        return;
    ply->sst[idx].play_sw = sw;
    // Setting the same channel again applies the new switch: the route is removed, then made again
    // only if the switch is 1.
    MWSFD_SetSstCh(ply, idx, ply->sst[idx].ch);
}

int32_t MWSFD_GetPlaySstSw(MWPLY* ply, int32_t idx) {
    if (!MWSFD_IsValidHn(ply) || !_mwsstIdxOk(idx))
        return 0;
    return ply->sst[idx].play_sw;
}

// Stops the handle and destroys slot idx with its route.
static void _mwsstDetach(MWPLY* ply, int32_t idx) {
    mwPlyStop(ply);
    if (MWSST_IsEnable(&ply->sst[idx]))
        _mwsstUnroute(ply, idx);
    MWSST_Destroy(&ply->sst[idx]);
}

void mwPlyAttachMultiChannel(MWPLY* ply, void* work, int32_t size) {
    if (!MWSFD_IsValidHn(ply))
        return;
    // A second attach is refused here, before the running movie is stopped or MWSST_Create can
    // replace the live player.
    if (ply->sst[MWSST_SLOT_MULTI].core != nullptr) {
        MWSFSVM_Error("E06031401 mwPlyAttachMultiChannel: Attach function has been executed twice");
        return;
    }
    MWSST_SetIfTbl(&mwkix_if, MWSST_SLOT_MULTI);
    mwPlyStop(ply);
    void* core = MWSST_Create(ply, MWSST_SLOT_MULTI, work, size, 1);
    if (core == nullptr)
        return;
    KIXP_AttachMultiChannel(static_cast<KIXP_HANDLE>(core));
    // The core is passed as the callback's context, so the callback must be removed before that
    // core is destroyed, as mwPlyDetachMultiChannel does.
    mwPlySetCbUsrTime(ply, MWKIX_GetTime, core);
}

void mwPlyDetachMultiChannel(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply))
        return;
    // Sync mode and time callback are put back first, so the movie no longer asks the KIX player
    // for the time when it is destroyed below.
    mwPlySetSyncMode(ply, MWSFD_SYNCMODE_AUDIO);
    mwPlySetCbUsrTime(ply, nullptr, nullptr);
    MwsfdSstSlot* s = &ply->sst[MWSST_SLOT_MULTI];
    // The slot's core is a KIXP handle only if the KIX interface made it, hence the check on iface
    // before the cast.
    if (MWSST_IsEnable(s) && s->iface == &mwkix_if)
        KIXP_DetachMultiChannel(static_cast<KIXP_HANDLE>(s->core));
    _mwsstDetach(ply, MWSST_SLOT_MULTI);
}

// Unlike mwPlyAttachMultiChannel, this lets the caller choose the channel, returns the core and
// installs no time callback; the sync mode and callback are likewise left alone by mwPlyDetachKix.
void* mwPlyAttachKix(MWPLY* ply, void* work, int32_t size, int32_t ch) {
    if (!MWSFD_IsValidHn(ply))
        return nullptr;
    MWSST_SetIfTbl(&mwkix_if, MWSST_SLOT_MULTI);
    mwPlyStop(ply);
    return MWSST_Create(ply, MWSST_SLOT_MULTI, work, size, ch);
}

void mwPlyDetachKix(MWPLY* ply) {
    if (MWSFD_IsValidHn(ply))
        _mwsstDetach(ply, MWSST_SLOT_MULTI);
}

int32_t mwPlyGetMultiChannelWorkSize(void) {
    return MWSST_KIX_CORE + MWSST_KIX_SJ + MWSST_KIX_XTR;
}

int32_t mwPlyGetKixWorkSize(void) {
    return mwPlyGetMultiChannelWorkSize();
}

int32_t mwPlyGetVoiceWorkSize(void) {
    return MWSST_VOICE_CORE + MWSST_VOICE_SJ + MWSST_VOICE_XTR;
}

int32_t mwPlyGetKdxWorkSize(void) {
    return MWSST_KDX_CORE + MWSST_KDX_SJ + MWSST_KDX_XTR;
}

void mwPlySetMultiChannelCh(MWPLY* ply, int32_t ch) {
    MWSFD_SetSstCh(ply, MWSST_SLOT_MULTI, ch);
}

void mwPlySetDolbyDigitalCh(MWPLY* ply, int32_t ch) {
    MWSFD_SetSstCh(ply, MWSST_SLOT_MULTI, ch);
}

void mwPlySetVoiceCh(MWPLY* ply, int32_t ch) {
    MWSFD_SetSstCh(ply, MWSST_SLOT_VOICE, ch);
}

void* mwPlyGetSstCoreHnByIdx(MWPLY* ply, int32_t idx) {
    if (!MWSFD_IsValidHn(ply) || !_mwsstIdxOk(idx))
        return nullptr;
    return ply->sst[idx].core;
}

void* mwPlyGetSstCoreHn(MWPLY* ply) {
    return mwPlyGetSstCoreHnByIdx(ply, MWSST_SLOT_MULTI);
}

SJ_HANDLE mwPlyGetSstInputSjByIdx(MWPLY* ply, int32_t idx) {
    if (!MWSFD_IsValidHn(ply) || !_mwsstIdxOk(idx))
        return nullptr;
    return ply->sst[idx].sj;
}

SJ_HANDLE mwPlyGetSstInputSj(MWPLY* ply) {
    return mwPlyGetSstInputSjByIdx(ply, MWSST_SLOT_MULTI);
}

// Clock state of the KIX interface, one record per KIX player.
struct MwkixClock {
    const void* core;
    int32_t base;
    int64_t stamp;
};
static MwkixClock mwkix_clock[KIXP_MAX_HANDLE];

// Finds the record of a core, or claims the first free one and zeroes it. The search covers the
// whole table before claiming, so a core does not get two records; null means the table is full.
static MwkixClock* _mwkixClock(const void* core) {
    MwkixClock* freec = nullptr;
    for (MwkixClock& c : mwkix_clock) {
        if (c.core == core)
            return &c;
        if (c.core == nullptr && freec == nullptr)
            freec = &c;
    }
    if (freec != nullptr) {
        freec->core = core;
        freec->base = 0;
        freec->stamp = 0;
    }
    return freec;
}

static std::atomic<int64_t (*)(void)> mwkix_clock_fn{nullptr};

void MWKIX_SetClock(int64_t (*nowUsec)(void)) {
    mwkix_clock_fn.store(nowUsec);
}

static int64_t _mwkixNowUsec(void) {
    // The pointer is loaded once, so the null test and the call see the same function even if
    // MWKIX_SetClock runs in between.
    int64_t (*fn)(void) = mwkix_clock_fn.load();
    if (fn != nullptr)
        return fn();
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (int64_t)tv.tv_sec * 1000000 + tv.tv_usec;
}

void MWKIX_GetTime(void* core, int32_t* time, int32_t* unit) {
    KIXP_HANDLE h = static_cast<KIXP_HANDLE>(core);
    int32_t t = 0, u = 1;
    KIXP_GetTime(h, &t, &u);
    const int64_t now = _mwkixNowUsec();
    MwkixClock* c = _mwkixClock(core);
    if (c != nullptr && KIXP_GetStat(h) == KIXP_STAT_PLAYEND) {
        // With base 96000, unit 48000 and half a second since the stamp, this gives 96000 + 48000
        // * 500000 / 1000000 = 120000. The product is taken in 64 bits because one second at 48000
        // already exceeds 32 bits.
        t = (int32_t)(c->base + (int64_t)u * (now - c->stamp) / 1000000);
    } else {
        if (c != nullptr) {
            // base only moves forward, so a lower reading cannot pull back the point from which
            // time is carried on, while the stamp is renewed at each reading.
            if (t >= c->base)
                c->base = t;
            c->stamp = now;
        }
        // A unit of 1, which is also the starting value of u, is reported as 48000 units per
        // second.
        if (u == 1)
            u = 48000;
    }
    if (time != nullptr)
        *time = t;
    if (unit != nullptr)
        *unit = u;
}

static void _mwkixInit(void) {
    KIXP_Init();
}

static void _mwkixFinish(int32_t) {
    KIXP_Finish();
}

static int32_t _mwkixWorkSize(int32_t* core, int32_t* sj, int32_t* xtr) {
    *core = MWSST_KIX_CORE;
    *sj = MWSST_KIX_SJ;
    *xtr = MWSST_KIX_XTR;
    return MWSST_KIX_CORE + MWSST_KIX_SJ + MWSST_KIX_XTR;
}

static void* _mwkixCreate(void* work, int32_t size) {
    KIXP_HANDLE h = KIXP_Create(MWSST_KIX_NTR, MWSST_KIX_NCH, work, size);
    MwkixClock* c = h != nullptr ? _mwkixClock(h) : nullptr;
    if (c != nullptr) {
        // The record is set afresh, with the stamp at creation, so a player that ends before its
        // time was ever read counts on from 0 at that moment.
        c->base = 0;
        c->stamp = _mwkixNowUsec();
    }
    return h;
}

static void _mwkixDestroy(void* core, void*) {
    // The record is released before the handle, so that a later player given the same address does
    // not inherit the old time.
    for (MwkixClock& c : mwkix_clock)
        if (c.core == core)
            c.core = nullptr;
    KIXP_Destroy(static_cast<KIXP_HANDLE>(core));
}

static void _mwkixStartSj(void* core, SJ_HANDLE sj) {
    KIXP_StartSj(static_cast<KIXP_HANDLE>(core), sj);
}

static void _mwkixStop(void* core) {
    KIXP_Stop(static_cast<KIXP_HANDLE>(core));
}

static int32_t _mwkixGetStat(void* core) {
    const int32_t st = KIXP_GetStat(static_cast<KIXP_HANDLE>(core));
    // A status outside the known range from stop to play end is reported as an error.
    return st >= KIXP_STAT_STOP && st <= KIXP_STAT_PLAYEND ? st : KIXP_STAT_ERROR;
}

static void _mwkixPause(void* core, int32_t sw) {
    KIXP_Pause(static_cast<KIXP_HANDLE>(core), sw);
}

static void _mwkixSetOutVol(void* core, int32_t vol) {
    for (int32_t tr = 0; tr < MWSST_KIX_NTR; tr++)
        KIXP_SetTrackVol(static_cast<KIXP_HANDLE>(core), tr, vol);
}

static int32_t _mwkixGetOutVol(void* core) {
    // Track 0 stands for them all, because _mwkixSetOutVol gives every track the same volume;
    // without a track player the result is 0.
    KDXT_HANDLE k = KIXP_GetKdxt(static_cast<KIXP_HANDLE>(core), 0);
    return k != nullptr ? KDXT_GetOutVol(k) : 0;
}

static void _mwkixSetLnkSw(void* core, int32_t sw) {
    KIXP_SetLnkSw(static_cast<KIXP_HANDLE>(core), sw);
}

// The null entries are the time and end-of-supply calls, so MWSST_GetTime returns 0 and
// MWSST_TermSupply does nothing for KIX. The time is read through MWKIX_GetTime instead.
const MwsfdSstIf mwkix_if = {
    _mwkixInit,    _mwkixFinish, _mwkixWorkSize,  _mwkixCreate,    _mwkixDestroy,
    _mwkixStartSj, _mwkixStop,   _mwkixGetStat,   nullptr,         _mwkixPause,
    _mwkixSetOutVol, _mwkixGetOutVol, _mwkixSetLnkSw, nullptr,
};
