// Attached sound streams of a movie handle: two slots (multichannel, voice)
// each driven through an interface table, the KIX multichannel interface and
// its user time, and the attach, detach and channel operations.
#pragma once
#include <cstdint>

#include "middleware/movie/mwsfdcre.h"

enum { MWSST_SLOT_MULTI = 0, MWSST_SLOT_VOICE = 1 };

// Work pieces of the KIX interface and of the two sound players this library
// sizes but does not supply.
enum {
    MWSST_KIX_CORE = 431404,
    MWSST_KIX_SJ = 81000,
    MWSST_KIX_XTR = 8192,
    MWSST_VOICE_CORE = 149988,
    MWSST_VOICE_SJ = 27000,
    MWSST_VOICE_XTR = 2048,
    MWSST_KDX_CORE = 149988,
    MWSST_KDX_SJ = 40000,
    MWSST_KDX_XTR = 2048,
};

// The KIX multichannel interface.
extern const MwsfdSstIf mwkix_if;

void MWSST_SetIfTbl(const MwsfdSstIf* tbl, int32_t type);
const MwsfdSstIf* MWSST_GetIfTbl(int32_t type);
// Slots of the given type counted as created with the interface.
int32_t MWSST_GetIfCount(int32_t type);

// Creates slot `type` of the handle in the caller's work; the core, or null.
void* MWSST_Create(MWPLY* ply, int32_t type, void* work, int32_t size, int32_t ch);
void MWSST_Destroy(MwsfdSstSlot* slot);
// 1 when the slot has an interface, was created and has a core.
int32_t MWSST_IsEnable(const MwsfdSstSlot* slot);
// Each does nothing (or returns 0) unless the slot is enabled.
void MWSST_Reset(MWPLY* ply, int32_t idx);
void MWSST_StartSj(MWPLY* ply, int32_t idx);
void MWSST_Stop(MWPLY* ply, int32_t idx);
int32_t MWSST_GetStat(MWPLY* ply, int32_t idx);
int32_t MWSST_GetTime(MWPLY* ply, int32_t idx);
void MWSST_Pause(MWPLY* ply, int32_t idx, int32_t sw);
void MWSST_SetOutVol(MWPLY* ply, int32_t idx, int32_t vol);
int32_t MWSST_GetOutVol(MWPLY* ply, int32_t idx);
void MWSST_SetLnkSw(MWPLY* ply, int32_t idx, int32_t sw);
void MWSST_TermSupply(MWPLY* ply, int32_t idx);

// Routes audio stream 0xC0 + ch of the demultiplexer to the slot's joint
// (when its play switch is on) after taking the old channel's route away.
void MWSFD_SetSstCh(MWPLY* ply, int32_t idx, int32_t ch);
void MWSFD_SetPlaySstSw(MWPLY* ply, int32_t idx, int32_t sw);
int32_t MWSFD_GetPlaySstSw(MWPLY* ply, int32_t idx);

void mwPlyAttachMultiChannel(MWPLY* ply, void* work, int32_t size);
void mwPlyDetachMultiChannel(MWPLY* ply);
void* mwPlyAttachKix(MWPLY* ply, void* work, int32_t size, int32_t ch);
void mwPlyDetachKix(MWPLY* ply);
int32_t mwPlyGetMultiChannelWorkSize(void);
int32_t mwPlyGetKixWorkSize(void);
int32_t mwPlyGetVoiceWorkSize(void);
int32_t mwPlyGetKdxWorkSize(void);
void mwPlySetMultiChannelCh(MWPLY* ply, int32_t ch);
void mwPlySetDolbyDigitalCh(MWPLY* ply, int32_t ch);
void mwPlySetVoiceCh(MWPLY* ply, int32_t ch);
void* mwPlyGetSstCoreHn(MWPLY* ply);
void* mwPlyGetSstCoreHnByIdx(MWPLY* ply, int32_t idx);
SJ_HANDLE mwPlyGetSstInputSj(MWPLY* ply);
SJ_HANDLE mwPlyGetSstInputSjByIdx(MWPLY* ply, int32_t idx);

// The movie clock while KIX sound plays: the KIX player's time, and after its
// end the last time read carried on by the wall clock.
void MWKIX_GetTime(void* core, int32_t* time, int32_t* unit);
// The wall clock MWKIX_GetTime carries on with, in microseconds; null
// restores the system's (gettimeofday). Tests drive it with a clock of their own.
void MWKIX_SetClock(int64_t (*nowUsec)(void));
