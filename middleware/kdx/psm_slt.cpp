/*
 * Manages two fixed tables: rate slots, each driving one converter between two joints, and buffer
 * entries whose 4096-byte blocks are cut from a caller's work area. A slot is created, given its
 * joints and input rate, and started; the server pass then advances it and derives its sample
 * counts from the converter's totals. For each table, the first init and the last finish clear all
 * entries.
 */
#include "middleware/kdx/psm_slt.h"

#include <cstring>

struct PSMSLT_OBJ {
    uint8_t used;
    uint8_t started;
    SJ_HANDLE sj_in;
    SJ_HANDLE sj_out;
    int32_t sfreq;
    int32_t count[2];
    int32_t total_in;   // since the last start
    int32_t total_out;
    RCV_HANDLE rcv;
    // Separate from started: the converter is run only while started is set and pause is zero.
    int32_t pause;
    int32_t base_in;    // converter totals at the last start
    int32_t base_out;
};

struct PSMTBF_OBJ {
    int32_t used;
    char* buf;
};

static int32_t psmslt_init_count;
static PSMSLT_OBJ psmslt_obj[PSMSLT_MAX_OBJ];
static int32_t psmtbf_init_count;
static PSMTBF_OBJ psmtbf_obj[PSMTBF_MAX_OBJ];

void PSMSLT_Init(void)
{
    if (++psmslt_init_count == 1) {
        RCV_Init();
        memset((void*)psmslt_obj, 0, sizeof(psmslt_obj));
    }
}

void PSMSLT_Finish(void)
{
    if (psmslt_init_count <= 0)
        return;
    if (--psmslt_init_count == 0) {
        RCV_Finish();
        memset((void*)psmslt_obj, 0, sizeof(psmslt_obj));
    }
}

PSMSLT_HANDLE PSMSLT_Create(void)
{
    for (PSMSLT_OBJ& s : psmslt_obj) {
        if (s.used)
            continue;
        memset((void*)&s, 0, sizeof(s));
        s.rcv = RCV_Create();
        // The slot is not yet marked used, so it stays free for a later attempt.
        if (s.rcv == nullptr)
            return nullptr;
        RCV_SetOutSfreq(s.rcv, PSMSLT_OUT_SFREQ);
        RCV_SetCnvMaxSmpl(s.rcv, PSMSLT_MAX_SMPL);
        RCV_SetCnvMinSmpl(s.rcv, PSMSLT_MIN_SMPL);
        PSMSLT_SetSfreq(&s, PSMSLT_OUT_SFREQ);
        // Set last, so a server pass skips the slot until its converter is configured.
        s.used = 1;
        return &s;
    }
    return nullptr;
}

void PSMSLT_Destroy(PSMSLT_HANDLE slot)
{
    if (slot == nullptr)
        return;
    if (slot->started)
        PSMSLT_Stop(slot);
    if (slot->rcv)
        RCV_Destroy(slot->rcv);
    memset((void*)slot, 0, sizeof(*slot));
}

void PSMSLT_SetInSj(PSMSLT_HANDLE slot, SJ_HANDLE sj)
{
    if (slot == nullptr || sj == nullptr)
        return;
    RCV_SetInSj(slot->rcv, sj);
    slot->sj_in = sj;
}

void PSMSLT_SetOutSj(PSMSLT_HANDLE slot, SJ_HANDLE sj)
{
    if (slot == nullptr || sj == nullptr)
        return;
    RCV_SetOutSj(slot->rcv, sj);
    slot->sj_out = sj;
}

void PSMSLT_SetSfreq(PSMSLT_HANDLE slot, int32_t sfreq)
{
    if (slot == nullptr || sfreq < 0)
        return;
    RCV_SetInSfreq(slot->rcv, sfreq);
    slot->sfreq = sfreq;
}

void PSMSLT_Start(PSMSLT_HANDLE slot)
{
    if (slot == nullptr)
        return;
    if (slot->started)
        PSMSLT_Stop(slot);
    slot->count[0] = slot->count[1] = 0;
    slot->total_in = slot->total_out = 0;
    // The converter's totals are not reset here; the counts are differences from these bases. With
    // a base of 48000, a total of 50000 means 2000 samples since the start.
    slot->base_in = RCV_GetTotalIn(slot->rcv);
    slot->base_out = RCV_GetTotalOut(slot->rcv);
    // A paused slot counts as started but leaves its converter idle until the pause ends.
    if (!slot->pause)
        RCV_Start(slot->rcv);
    slot->started = 1;
}

void PSMSLT_Stop(PSMSLT_HANDLE slot)
{
    if (slot == nullptr || !slot->started)
        return;
    // Pausing has already stopped the converter.
    if (!slot->pause)
        RCV_Stop(slot->rcv);
    slot->started = 0;
}

void PSMSLT_SetPause(PSMSLT_HANDLE slot, int32_t sw)
{
    if (slot == nullptr)
        return;
    // Repeating the same value does nothing. On a stopped slot only the flag is stored, and the
    // next start obeys it.
    if (sw != slot->pause && slot->started) {
        if (sw != 0)
            RCV_Stop(slot->rcv);
        else
            RCV_Start(slot->rcv);
    }
    slot->pause = sw;
}

int32_t PSMSLT_GetPause(PSMSLT_HANDLE slot) { return slot ? slot->pause : 0; }

int32_t PSMSLT_GetTransSample(PSMSLT_HANDLE slot) { return slot ? slot->total_in : 0; }

int32_t PSMSLT_GetOutSample(PSMSLT_HANDLE slot) { return slot ? slot->total_out : 0; }

int32_t PSMSLT_IsConverting(PSMSLT_HANDLE slot) { return slot && slot->rcv ? RCV_GetStat(slot->rcv) : 0; }

void PSMSLT_ExecHndl(PSMSLT_HANDLE slot)
{
    if (slot == nullptr || !slot->started)
        return;
    RCV_ExecHndl(slot->rcv);
    // Unsigned subtraction stays right when a total wraps: from base 2147483640 to total
    // -2147483640 gives 16. After a stop the last counts remain readable.
    slot->total_in = (int32_t)((uint32_t)RCV_GetTotalIn(slot->rcv) - (uint32_t)slot->base_in);
    slot->total_out = (int32_t)((uint32_t)RCV_GetTotalOut(slot->rcv) - (uint32_t)slot->base_out);
}

void PSMSLT_ExecServer(void)
{
    for (PSMSLT_OBJ& s : psmslt_obj)
        if (s.used)
            PSMSLT_ExecHndl(&s);
}

void PSMTBF_Init(void)
{
    if (++psmtbf_init_count == 1)
        memset((void*)psmtbf_obj, 0, sizeof(psmtbf_obj));
}

void PSMTBF_Finish(void)
{
    if (psmtbf_init_count <= 0)
        return;
    if (--psmtbf_init_count == 0)
        memset((void*)psmtbf_obj, 0, sizeof(psmtbf_obj));
}

void PSMTBF_ReinitBuf(int32_t count, void* work, int32_t size)
{
    if (count <= 0 || work == nullptr || size <= 0)
        return;
    // A full table needs 32 * 4096 = 131072 bytes. A refused call leaves the present blocks in
    // place.
    if (count > PSMTBF_MAX_OBJ || (int64_t)size < (int64_t)count * PSMTBF_BUF_SIZE)
        return;
    // Entries beyond count lose their block so none points into an old work area.
    for (int32_t i = 0; i < PSMTBF_MAX_OBJ; i++)
        psmtbf_obj[i].buf = i < count ? static_cast<char*>(work) + i * PSMTBF_BUF_SIZE : nullptr;
}

PSMTBF_HANDLE PSMTBF_Create(void)
{
    for (PSMTBF_OBJ& e : psmtbf_obj) {
        if (e.used == 0) {
            // The block is neither cleared nor checked; it is null until a work area has been
            // given.
            e.used = 1;
            return &e;
        }
    }
    return nullptr;
}

void PSMTBF_Destroy(PSMTBF_HANDLE entry)
{
    // The entry keeps its block, so the next user of the entry gets the same memory with its old
    // contents.
    if (entry)
        entry->used = 0;
}

char* PSMTBF_GetBuf(PSMTBF_HANDLE entry) { return entry ? entry->buf : nullptr; }
