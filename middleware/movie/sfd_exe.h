// Player execution of the movie player core: start, stop and the in-place
// rebuild, the execution pass and the state machine, the server pass over all
// handles, frame hand-out and release, the supply write pointer and speed.
#pragma once
#include <cstdint>

#include "middleware/movie/sfd_buf.h"

struct SFD_OBJ;
typedef SFD_OBJ* SFD_HANDLE;

// Playback control.
int32_t SFD_Start(SFD_HANDLE hn);
int32_t SFD_Stop(SFD_HANDLE hn);
int32_t SFD_RequestStop(SFD_HANDLE hn);
int32_t SFD_TermSupply(SFD_HANDLE hn);
int32_t SFPLY_IsTermSupply(SFD_HANDLE hn);
// Stops playback and rebuilds the handle in its control work, keeping what
// the caller set; 0, or an error (the handle is then dead).
int32_t SFPLY_Stop(SFD_HANDLE hn);

// Supply of the input ring.
int32_t SFD_GetWritePtr(SFD_HANDLE hn, SfdRingWnd* wnd);
int32_t SFD_AddWritePtr(SFD_HANDLE hn, int32_t count, int32_t second);

// Execution.
int32_t SFD_ExecServer(void);
int32_t SFD_ExecOne(SFD_HANDLE hn);
int32_t SFD_IsHnSvrWait(SFD_HANDLE hn);
int32_t SFD_IsSvrWait(void);
int32_t SFD_IsDemuxEnd(SFD_HANDLE hn);

// Frames: the pointer interface and the id interface; one handle uses one.
int32_t SFD_GetFrm(SFD_HANDLE hn, SfdFrmInf** frm);
int32_t SFD_RelFrm(SFD_HANDLE hn, SfdFrmInf* frm);
int32_t SFD_GetIdFrm(SFD_HANDLE hn, int32_t* id, SfdFrmInf** frm);
int32_t SFD_RelIdFrm(SFD_HANDLE hn, int32_t id);

// Settings.
int32_t SFD_SetSpeedRational(SFD_HANDLE hn, int32_t speed, int32_t base);
int32_t SFD_SetSpeed(SFD_HANDLE hn, int32_t speed);
int32_t SFD_SetAudioCh(SFD_HANDLE hn, int32_t ch);
int32_t SFD_SetVideoCh(SFD_HANDLE hn, int32_t ch);
