// SFD header handling of the movie player core: catches the header pack that
// the demultiplexer delivers in private stream 2, keeps it in the handle and
// analyses it into the handle's header record.
#pragma once
#include <cstdint>

#include "middleware/movie/sfd_ply.h"

void SFHDS_Init(void);
void SFHDS_Finish(void);
void SFHDS_InitFhd(SfdFhd* fhd);
void SFHDS_FinishFhd(SfdFhd* fhd);
// 1 when the bytes hold a SFD header (at least 2048 of them).
int32_t SFHDS_IsSfdHeader(const void* data, int32_t len);
// Analyses fhd->hdr (fhd->hdr_len bytes) into the record; 0, or 0xFF000232
// when the analyser cannot be created over them.
int32_t SFHDS_ProcessHdr(SfdFhd* fhd);
// From the demultiplexer, for a private-stream payload of `kind` (2 for
// private stream 2). The payload must lie in a buffer that also holds the
// 18 bytes of pack and packet header before it, as a demultiplexed pack does.
// 1 when it was a SFD header (*done 1 when it was the first one), else 0.
int32_t SFHDS_SetHdr(SFD_HANDLE hn, int32_t kind, const char* payload, int32_t len, int32_t* done);
// From the demultiplexer's seek: the header of an entered seek record is
// analysed again into the handle.
int32_t SFHDS_ReprocessHdr(SFD_HANDLE hn);
int32_t SFHDS_GetPketLenField(void);
// Major x 100 + minor once a header was processed, else 0.
int32_t SFHDS_GetMuxVerNum(SFD_HANDLE hn);
// The colour type of a processed header with extended information, else -1.
int32_t SFHDS_GetColType(SFD_HANDLE hn);
