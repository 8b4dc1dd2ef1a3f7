// Rate slots and temporary buffers of the sound output: a slot runs one rate
// converter from a source's PCM joint to a 48000 Hz ring for the mixer; the
// temporary buffers are the 4096-byte blocks those rings are built on.
#pragma once
#include <cstdint>

#include "middleware/kdx/kel_rcv.h"
#include "middleware/kdx/sj.h"

enum {
    PSMSLT_MAX_OBJ = 32,
    PSMSLT_OUT_SFREQ = 48000,
    PSMSLT_MAX_SMPL = 2048,
    PSMSLT_MIN_SMPL = 32,
    PSMTBF_MAX_OBJ = 32,
    PSMTBF_BUF_SIZE = 4096,
};

struct PSMSLT_OBJ;
typedef PSMSLT_OBJ* PSMSLT_HANDLE;
struct PSMTBF_OBJ;
typedef PSMTBF_OBJ* PSMTBF_HANDLE;

void PSMSLT_Init(void);
void PSMSLT_Finish(void);
// Null when all 32 slots or all converters are in use.
PSMSLT_HANDLE PSMSLT_Create(void);
void PSMSLT_Destroy(PSMSLT_HANDLE slot);
void PSMSLT_SetInSj(PSMSLT_HANDLE slot, SJ_HANDLE sj);
void PSMSLT_SetOutSj(PSMSLT_HANDLE slot, SJ_HANDLE sj);
// The input rate; a running converter refuses the change (it takes effect at
// the next start or un-pause after a new call).
void PSMSLT_SetSfreq(PSMSLT_HANDLE slot, int32_t sfreq);
void PSMSLT_Start(PSMSLT_HANDLE slot);
void PSMSLT_Stop(PSMSLT_HANDLE slot);
// Pausing stops the converter while the slot stays started.
void PSMSLT_SetPause(PSMSLT_HANDLE slot, int32_t sw);
int32_t PSMSLT_GetPause(PSMSLT_HANDLE slot);
// Input samples consumed since the slot's last start.
int32_t PSMSLT_GetTransSample(PSMSLT_HANDLE slot);
// Output samples produced since the slot's last start.
int32_t PSMSLT_GetOutSample(PSMSLT_HANDLE slot);
// Whether the slot's converter is converting now.
int32_t PSMSLT_IsConverting(PSMSLT_HANDLE slot);
void PSMSLT_ExecHndl(PSMSLT_HANDLE slot);
// One pass of every slot in use, in table order.
void PSMSLT_ExecServer(void);

void PSMTBF_Init(void);
void PSMTBF_Finish(void);
// Gives entries 0 .. count - 1 consecutive 4096-byte blocks of work; refused
// when count exceeds the table or work is shorter than count blocks.
void PSMTBF_ReinitBuf(int32_t count, void* work, int32_t size);
PSMTBF_HANDLE PSMTBF_Create(void);
void PSMTBF_Destroy(PSMTBF_HANDLE entry);
// The entry's block; null for a null entry or one without a block.
char* PSMTBF_GetBuf(PSMTBF_HANDLE entry);
