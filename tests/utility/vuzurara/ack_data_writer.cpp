// The writer is defined in its header; display tests that include this file
// get nothing more.
#include "tests/utility/vuzurara/ack_data_writer.h"
