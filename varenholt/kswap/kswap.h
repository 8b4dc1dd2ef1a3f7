// Stand-in for the platform's memory compaction library: the program runs
// on an ordinary Linux memory manager, so there is nothing to compact.
#pragma once

// Asks the collector to compact up to `pages` pages; returns the number of
// pages it collected (always 0 here, which ends every compaction loop).
extern "C" int kswap_collect(int pages);
