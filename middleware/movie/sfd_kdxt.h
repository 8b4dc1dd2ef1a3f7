// KDX audio unit of the movie player core: feeds the movie's KDX stream to a
// KDX player through a ring joint, supplies the player's clock as the audio
// clock, and aligns the audio start to the video start after a seek.
#pragma once
#include <cstdint>

#include "middleware/kdx/kdxt.h"
#include "middleware/movie/sfd_trn.h"

struct SFD_OBJ;
typedef SFD_OBJ* SFD_HANDLE;

enum { SFKDXT_HDR_SIZE = 288, SFKDXT_ENDCODE_SIZE = 18 };

// 1 when the bytes begin with a 288-byte KDX header: 0x80 0x00 first and the
// six bytes 0x28 0x63 0x29 0x43 0x52 0x49 at 282. *size gets 288.
int32_t SFKDXT_IsHeader(const uint8_t* data, int32_t len, int32_t* size);
// 1 when the bytes begin with the 18-byte end code 0x80 0x01. *size gets 18.
int32_t SFKDXT_IsEndcode(const uint8_t* data, int32_t len, int32_t* size);

// KDX parameters, set before a handle is created.
struct SfdKdxtPara {
    int32_t ibuf_size;    // input ring size in bytes
    int32_t ibuf_spare;   // input ring spare size in bytes
    char* ibuf;           // input ring, aligned up to 32
    int32_t max_nch;
    int32_t sfreq;        // kept, not read by the unit
    int32_t work_size;    // KDX player work
    char* work;           // aligned up to 32
};
static_assert(sizeof(SfdKdxtPara) == 7 * 4, "KDX parameters are 7 words");

// Sets the library's KDX parameters (a null record clears them).
int32_t SFD_SetKdxtPara(const SfdKdxtPara* para);
void SFKDXT_GetPara(SfdKdxtPara* para);

// Moves input bytes towards the player; the bytes used.
typedef int32_t (*SfkdxtCopyFn)(SFD_HANDLE hn, const uint8_t* data, int32_t len);

// The unit's record in the handle.
struct SfdKdxtWork {
    KDXT_HANDLE player;
    SJ_HANDLE sj;           // ring joint that feeds the player
    SfdKdxtPara para;
    int32_t atime;          // latest audio clock answer, (-1, 1) at creation
    int32_t atunit;
    int32_t startwait;      // 1 until the unit is started
    int32_t step_rem;       // samples a step could not discard yet
    int32_t hdr_inserted;
    int32_t smpl_adj;       // samples discarded (+) or inserted as silence (-)
    SfkdxtCopyFn copy;
    int32_t hdr_guard;      // the seek record's audio part applies while 0 or less
    int32_t last_svrfreq;
    int32_t supplied;       // bytes given to the player
    int64_t skipped;        // bytes the copy functions left out
    int32_t hdr_seen;       // a KDX header has been decoded
};

// The unit's table.
extern const SfdTrIf SFD_tr_ad_kdxt;

SfdKdxtWork* SFKDXT_GetWork(SFD_HANDLE hn);

int32_t SFKDXT_Init(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFKDXT_Finish(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFKDXT_ExecServer(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
// 0, or 0xFF000C06 (no KDX parameters), 0xFF000C04 (no player),
// 0xFF000C05 (no joint), recorded in the library's error record.
int32_t SFKDXT_Create(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFKDXT_Destroy(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFKDXT_RequestStop(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFKDXT_Start(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFKDXT_Stop(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
// a points to the pause type: 1 pause, 0 resume, 2 step one video frame.
int32_t SFKDXT_Pause(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
// Buffer access is not supported: 0xFF000C03.
int32_t SFKDXT_GetWrite(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFKDXT_AddWrite(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFKDXT_GetRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFKDXT_AddRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFKDXT_Seek(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);

// The copy functions, in the order a seek runs them.
int32_t sfkdxt_CopyData(SFD_HANDLE hn, const uint8_t* data, int32_t len);
int32_t sfkdxt_ExcludeSilence(SFD_HANDLE hn, const uint8_t* data, int32_t len);
int32_t sfkdxt_ExcludeHdr(SFD_HANDLE hn, const uint8_t* data, int32_t len);
int32_t sfkdxt_AdjustSync(SFD_HANDLE hn, const uint8_t* data, int32_t len);

// Puts a KDX header for (channels, rate, samples) in front of the player's
// input after a seek; null (the default) leaves the insertion out.
typedef void (*SfkdxtInsHdrFn)(KDXT_HANDLE player, int32_t nch, int32_t rate, int32_t nsmpl);
extern SfkdxtInsHdrFn sfkdxt_KDXT_InsertHdrSfa;

// Volume, pan and speed of the player (through the audio output record).
void SFKDXT_SetOutVol(SFD_HANDLE hn, int32_t vol);
int32_t SFKDXT_GetOutVol(SFD_HANDLE hn);
void SFKDXT_SetOutPan(SFD_HANDLE hn, int32_t ch, int32_t pan);
int32_t SFKDXT_GetOutPan(SFD_HANDLE hn, int32_t ch);
void SFKDXT_SetSpeed(SFD_HANDLE hn, int32_t num, int32_t den);

// The player status the audio clock saw last, for the time tracker.
int32_t SFKDXT_GetAudioStat(void);
