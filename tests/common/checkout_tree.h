// The checkout's data tree for the test programs whose cases run tools/play
// on it (test_tools, test_tools_display): a program run by hand writes a
// stale tree before its first case, outside every case's bound, as the
// test run's checkout_tree fixture does before any of its shards. A case
// that found it stale would have tools/play write it inside the case's wait
// (a minute, many more beside a load).
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace testenv {

// The tree tools/make-fs writes: ARCADE_FS_DIR (relative to the checkout
// unless absolute), else the checkout's fs/.
std::string CheckoutTreeFolder(const std::string& source);

// tools/make-fs --if-stale's rule: the tree is fresh when its stamp
// (<tree>/test/.made) is newer than the manifest (<source>/fs-src/manifest.txt)
// and the build's tree writer (<build>/bin/make_fs); a file that is missing
// is older than any stamp, as to test's -nt.
bool TreeFresh(const std::string& source, const std::string& build, const std::string& tree);

// Nothing when the tree is fresh; else one line that says so, naming the
// program, and <source>/tools/make-fs --if-stale --no-build <build>, which
// writes the tree that CheckoutTreeFolder names. Empty when fresh or
// written, else what failed.
std::string WriteStaleTree(const std::string& source, const std::string& build, const std::string& tree,
                           const std::string& program);

// A global environment (AddGlobalTestEnvironment) that writes the
// checkout's tree when stale before the first case, and fails the program,
// no case run, when that write fails.
::testing::Environment* CheckoutTreeEnvironment(const std::string& program);

}  // namespace testenv
