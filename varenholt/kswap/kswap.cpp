#include "varenholt/kswap/kswap.h"

extern "C" int kswap_collect(int pages) {
    (void)pages;
    return 0;
}
