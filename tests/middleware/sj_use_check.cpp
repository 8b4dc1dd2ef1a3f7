// Every case of this program must give back the stream joints it takes and
// finish every start it makes: the slot tables are process-wide, so a case
// that keeps a joint shrinks the table for every case after it in the same
// process (the whole program in one run exhausted the 256 ring joints), and
// one that keeps a start also keeps its joints past its fixture's finish.
// The check compares the tables before and after each case and names the
// cases that changed them when the program ends.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/kdx/sj_uni.h"

namespace {

struct SjUse {
    SJ_KIND_USE rbf, mem, uni;
    int32_t lockStarts;
    static SjUse Now() { return {SJRBF_GetUse(), SJMEM_GetUse(), SJUNI_GetUse(), SJCRS_GetInitCount()}; }
};

std::string Describe(const char* kind, const SJ_KIND_USE& a, const SJ_KIND_USE& b)
{
    if (a == b)
        return "";
    std::ostringstream os;
    os << " " << kind << " starts " << a.starts << "->" << b.starts << " joints " << a.used << "->" << b.used;
    return os.str();
}

std::vector<std::string>& Leaks()
{
    static std::vector<std::string> leaks;
    return leaks;
}

class SjUseListener : public ::testing::EmptyTestEventListener {
    SjUse before_{};
    void OnTestStart(const ::testing::TestInfo&) override { before_ = SjUse::Now(); }
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        SjUse after = SjUse::Now();
        std::string d = Describe("SJRBF", before_.rbf, after.rbf) + Describe("SJMEM", before_.mem, after.mem) +
                        Describe("SJUNI", before_.uni, after.uni);
        if (before_.lockStarts != after.lockStarts)
            d += " SJCRS starts " + std::to_string(before_.lockStarts) + "->" + std::to_string(after.lockStarts);
        if (d.empty())
            return;
        std::string what = std::string(info.test_suite_name()) + "." + info.name() + ":" + d;
        printf("[ SJ LEAK  ] %s\n", what.c_str());
        Leaks().push_back(what);
    }
};

class SjUseEnvironment : public ::testing::Environment {
    void TearDown() override
    {
        for (const std::string& leak : Leaks())
            ADD_FAILURE() << "stream joints not given back by " << leak;
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SjUseListener);
    ::testing::AddGlobalTestEnvironment(new SjUseEnvironment);
    return true;
}();

}  // namespace
