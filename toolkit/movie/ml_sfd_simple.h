// The complete movie object the game makes for each movie it shows: the
// display and the work parts over one shared control, registered with the
// movie server from construction on and deleted by it after Destroy().
#pragma once

#include "toolkit/movie/ml_sfd_display.h"
#include "toolkit/movie/ml_sfd_work.h"

constexpr uint32_t ML_SFD_TAG_SIMPLE = 0x53464457u;  // "SFDW", first letter high

class MlSfdSimple : public MlSfdDisplay, public MlSfdWork {
public:
    // Each registers its movie on the control; a refused registration leaves
    // the object in error.
    MlSfdSimple(const char* directory, const char* file_name);
    MlSfdSimple(IzAfsManager* manager, int file_id);
    MlSfdSimple(void* data, unsigned size);
    // The player and its work area go first, while the work part still exists.
    ~MlSfdSimple() override;

    // Log dump of the base, work, display and control parts in that order.
    void ShowInfo();

private:
    void _registered(int result);
};
