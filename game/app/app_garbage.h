// Memory compaction after mode changes, movie loads and on request of the
// job queue, through the platform's collector.
#pragma once

// Calls the collector for 256 pages again and again while the last call
// collected more than 128 pages and less than budgetMicro microseconds have
// passed since the first, then prints the summary line to standard error.
// Returns the number of calls.
int AppGarbageCollectionOnce(unsigned budgetMicro);

enum : unsigned {
    APP_GC_BUDGET_MODE_CHANGE = 133328,
    APP_GC_BUDGET_MOVIE = 16666,
};
