// Memory input unit of the movie player core: stands for the application as
// the writer of the supply buffer.
#pragma once
#include <cstdint>

#include "middleware/movie/sfd_trn.h"

struct SFD_OBJ;
typedef SFD_OBJ* SFD_HANDLE;

extern const SfdTrIf SFD_tr_in_mem;

enum : uint32_t { SFMEM_ERR_READ = 0xFF000501u };

int32_t SFMEM_Init(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMEM_Finish(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
// Marks the supply buffer prepared.
int32_t SFMEM_ExecServer(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMEM_Create(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMEM_Destroy(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMEM_RequestStop(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMEM_Start(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMEM_Stop(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMEM_Pause(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
// a: SfdRingWnd* that receives the supply buffer's free space.
int32_t SFMEM_GetWrite(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
// a: int32_t* byte count committed to the supply buffer; b is not used.
int32_t SFMEM_AddWrite(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMEM_GetRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMEM_AddRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMEM_Seek(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
