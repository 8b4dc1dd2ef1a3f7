// Audio output unit.
#include "middleware/movie/sfd_aoap.h"

#include "middleware/movie/sfd_ply.h"

void SFAOAP_SetSpeed(SFD_HANDLE hn, int32_t num, int32_t den) {
    if (hn->cond[SFD_COND_APLAY] == 0)
        return;
    const SfdAoutRec* rec = (const SfdAoutRec*)hn->tr[SFD_TRSLOT_AOUT].work;
    if (rec != nullptr && rec->set_speed != nullptr)
        rec->set_speed(hn, num, den);
}
