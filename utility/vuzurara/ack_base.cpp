/*
 * Stores a tag that derived constructors, running later, can replace.
 */
#include "utility/vuzurara/ack_base.h"

_ackBase::_ackBase() { SetTag("ACBS"); }

_ackBase::~_ackBase() = default;
