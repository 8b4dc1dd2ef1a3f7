// Stand-in for the platform's memory compaction library: the program runs
// on an ordinary Linux memory manager, so there is nothing to compact.
#pragma once

// Asks the collector to compact up to `pages` pages; returns the number of
// pages it collected: the next scripted count when a test scripted some,
// else 0, which ends every compaction loop.
extern "C" int kswap_collect(int pages);

// Test control: the counts the next calls return, in order (the script is
// copied; null or 0 counts clears it), and the calls made since.
void vhKswapScript(const int* counts, int n);
int vhKswapCalls();
