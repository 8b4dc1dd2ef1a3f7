// Transfer units of the movie player core: the table of operations every unit
// fills, the nine transfer slots of a handle and the graph of buffers joining them.
#pragma once
#include <cstdint>

struct SFD_OBJ;
typedef SFD_OBJ* SFD_HANDLE;
struct SfdCrePara;

// Every unit operation takes the handle (null for Init and Finish) and three
// words whose meaning depends on the operation; it returns 0 or an error code.
typedef int32_t (*SfdTrFn)(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);

enum SfdTrOp {
    SFD_TROP_INIT = 0,
    SFD_TROP_FINISH,
    SFD_TROP_EXECSERVER,
    SFD_TROP_CREATE,
    SFD_TROP_DESTROY,
    SFD_TROP_REQUESTSTOP,
    SFD_TROP_START,
    SFD_TROP_STOP,
    SFD_TROP_PAUSE,
    SFD_TROP_GETWRITE,
    SFD_TROP_ADDWRITE,
    SFD_TROP_GETREAD,
    SFD_TROP_ADDREAD,
    SFD_TROP_SEEK,
    SFD_TROP_NUM
};

struct SfdTrIf {
    SfdTrFn op[SFD_TROP_NUM];
};
static_assert(sizeof(SfdTrIf) == 14 * 4, "unit table is 14 operations");

// Fixed roles of the transfer slots.
enum SfdTrSlotId {
    SFD_TRSLOT_INPUT = 0,
    SFD_TRSLOT_DEMUX = 1,
    SFD_TRSLOT_VDEC = 2,
    SFD_TRSLOT_ADEC = 3,
    SFD_TRSLOT_VFILTER = 4,
    SFD_TRSLOT_AFILTER = 5,
    SFD_TRSLOT_VOUT = 6,
    SFD_TRSLOT_AOUT = 7,
    SFD_TRSLOT_UOUT = 8,
    SFD_TRSLOT_NUM = 9
};

enum { SFD_TRENTRY_MAX = 15 };

struct SfdTrSlot {
    int32_t prep;           // the unit's output is ready for playback
    int32_t term;           // the unit has passed on all its data
    void* work;             // unit-private record, set by the unit's Create
    const SfdTrIf* trif;    // null for an empty slot
    int32_t in_buf;         // buffer index, SFD_BUF_NONE for none
    int32_t out_buf[3];
    int32_t stm_pos;        // stream position of the first end code, -1 until set
    int32_t unit[8];
};
static_assert(sizeof(SfdTrSlot) == 17 * 4, "transfer slot record is 17 words");

// Copies up to 15 entries of the null-terminated list and calls each unit's
// Init in list order; returns the first non-zero result.
int32_t SFTRN_Init(const SfdTrIf** copy, const SfdTrIf* const* list);
// Calls each listed unit's Finish in order; returns the first non-zero result.
int32_t SFTRN_Finish(const SfdTrIf* const* list);

// Sets up the 9 slot records from the creation record's set-up table and joins
// them with the handle's buffers; 0 or 0xFF000302 when no unit can consume data.
int32_t SFTRN_InitHn(SFD_HANDLE hn, SfdTrSlot* slots, const SfdCrePara* cp, int32_t flag);

// Calls one operation of every filled slot 0 to 8 with (hn, 0, 0, 0) and stops
// at the first non-zero result, which it returns.
int32_t SFTRN_CallTrSetup(SFD_HANDLE hn, int32_t op);
// Calls one operation of one slot with (hn, a, b, 0); 0 without a call when the
// slot is empty or the unit leaves the operation out.
int32_t SFTRN_CallTrtTrif(SFD_HANDLE hn, int32_t slot, int32_t op, intptr_t a, intptr_t b);

void SFTRN_SetPrepFlg(SFD_HANDLE hn, int32_t slot, int32_t flag);
int32_t SFTRN_GetPrepFlg(SFD_HANDLE hn, int32_t slot);
void SFTRN_SetTermFlg(SFD_HANDLE hn, int32_t slot, int32_t flag);
int32_t SFTRN_GetTermFlg(SFD_HANDLE hn, int32_t slot);
// 1 when the slot holds a unit.
int32_t SFTRN_IsSetup(SFD_HANDLE hn, int32_t slot);
