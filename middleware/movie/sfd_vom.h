// Manual video output unit of the movie player core: stands for the
// application as the reader of decoded frames and decides when the video
// output has ended.
#pragma once
#include <cstdint>

#include "middleware/movie/sfd_trn.h"

struct SFD_OBJ;
typedef SFD_OBJ* SFD_HANDLE;

extern const SfdTrIf SFD_tr_vo_manu;

enum : uint32_t { SFVOM_ERR_WRITE = 0xFF000701u };

int32_t SFVOM_Init(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFVOM_Finish(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFVOM_ExecServer(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFVOM_Create(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFVOM_Destroy(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFVOM_RequestStop(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFVOM_Start(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFVOM_Stop(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFVOM_Pause(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFVOM_GetWrite(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFVOM_AddWrite(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
// a: SfdFrmInf** that receives the next due frame (null outside the prepared
// and playing states), b: int32_t* its id.
int32_t SFVOM_GetRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFVOM_AddRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFVOM_Seek(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
