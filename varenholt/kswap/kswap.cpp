/*
 * Answers collection requests with the counts of a script, in order, then with 0, and counts the
 * requests.
 */
#include "varenholt/kswap/kswap.h"

#include <cstddef>
#include <vector>

namespace {

std::vector<int> s_script;
size_t s_next = 0;
int s_calls = 0;

}  // namespace

extern "C" int kswap_collect(int pages) {
    (void)pages;
    s_calls++;
    return s_next < s_script.size() ? s_script[s_next++] : 0;
}

void vhKswapScript(const int* counts, int n) {
    // A null or empty script adds 0 to counts, which gives an empty range.
    s_script.assign(counts, counts + (counts && n > 0 ? n : 0));
    s_next = 0;
    s_calls = 0;
}

int vhKswapCalls() { return s_calls; }
