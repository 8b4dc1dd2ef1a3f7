/*
 * Collects memory in passes of 256 until one yields 128 or less or the time budget is spent.
 */
#include "game/app/app_garbage.h"

#include <cstdio>

#include "game/app/app_clock.h"
#include "varenholt/kswap/kswap.h"

int AppGarbageCollectionOnce(unsigned budgetMicro) {
    const IzTimerCount start = AppClockSystemGetCount();
    int total = 0;
    int last = 0;
    int calls = 0;
    unsigned elapsed = 0;
    do {
        last = kswap_collect(256);
        calls++;
        if (last > 0) {
            total += last;
        }
        // Time is checked after a pass, so at least one runs even with a zero budget, and the last
        // may overrun it.
        elapsed = unsigned(IzTimerSystemCountToMicro(AppClockSystemGetCount() - start));
    } while (last > 128 && elapsed < budgetMicro);
    std::fprintf(stderr, "AppGarbageCollectionOnce:[%d(%dKB)][%d][%dus][%d]\n", total, total * 4, last, int(elapsed),
                 calls);
    return calls;
}
