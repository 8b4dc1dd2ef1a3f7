#include "middleware/fs/kel_file_system.h"

thread_local KelError KelFs::ErrorContainer = 0;
