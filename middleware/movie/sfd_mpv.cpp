// Video decode unit: decoder conditions around a rebuild.
#include "middleware/movie/sfd_mpv.h"

#include "middleware/movie/sfd_ply.h"
#include "middleware/mpeg/mpvlib.h"

// The decoder handle is the first word of the unit's private record.
static MPV_HANDLE* _sfmpvDecoder(SFD_HANDLE hn) {
    intptr_t h = 0;
    SFSET_GetTrHn(hn, SFD_TRSLOT_VDEC, &h);
    return (MPV_HANDLE*)h;
}

int32_t SFMPV_SaveCond(SFD_HANDLE hn, int32_t* words, int32_t size) {
    MPV_HANDLE* mpv = _sfmpvDecoder(hn);
    if (mpv == nullptr || words == nullptr || size <= 0)
        return 0;
    int32_t n = size > 67 ? 16 : size / 4;
    for (int32_t i = 0; i < n; i++) {
        int v = 0;
        MPV_GetCond(mpv, i, &v);
        words[i] = v;
    }
    return n;
}

void SFMPV_RestoreCond(SFD_HANDLE hn, const int32_t* words, int32_t n) {
    MPV_HANDLE* mpv = _sfmpvDecoder(hn);
    if (mpv == nullptr || words == nullptr)
        return;
    for (int32_t i = 0; i < n; i++)
        MPV_SetCond(mpv, i, words[i]);
}
