/*
 * Builds the movie object from a path, a manager's file id or a memory block, passing each
 * registration result to one shared check.
 */
#include "toolkit/movie/ml_sfd_simple.h"

MlSfdSimple::MlSfdSimple(const char* directory, const char* file_name) {
    SetTypeTag(ML_SFD_TAG_SIMPLE);
    _registered(RegistMovie(directory, file_name));
}

MlSfdSimple::MlSfdSimple(IzAfsManager* manager, int file_id) {
    SetTypeTag(ML_SFD_TAG_SIMPLE);
    _registered(RegistMovie(manager, file_id));
}

MlSfdSimple::MlSfdSimple(void* data, unsigned size) {
    SetTypeTag(ML_SFD_TAG_SIMPLE);
    _registered(RegistMovie(data, size));
}

// The error flag keeps MlSfdServer from calling Main(), yet the countdown after Destroy() still
// works.
void MlSfdSimple::_registered(int result) {
    if (!result) {
        SetStatus(ML_SFD_FLAG_ERROR);
    }
}

MlSfdSimple::~MlSfdSimple() { DestorySfdResource(); }

void MlSfdSimple::ShowInfo() {
    ShowBaseInfo();
    ShowWorkInfo();
    ShowDisplayInfo();
    ShowControlInfo();
}
