/*
 * Holds the live count and next serial number shared by SharedPointers of every type.
 */
#include "game/app/shared_pointer.h"

int32_t SharedPointerStats::liveCount = 0;
uint32_t SharedPointerStats::nextSerial = 0;
