/*
 * Checks that status and depth arrays are filled only up to the given count, and that name lists
 * are searched according to their declared sort order, with null or -1 for a miss.
 */
#include <gtest/gtest.h>

#include "model/Node/nnnode.h"

namespace {

TEST(NnNodeStatus, SetUpFillsWordsAndClearsDepthsIndependently)
{
    uint32_t status[4] = {1, 1, 1, 1};
    float depth[4] = {5, 5, 5, 5};
    // Three of four words are set; the fourth shows that the fill stops at the count.
    nnSetUpNodeStatusList(status, 3, 0x40);
    EXPECT_EQ(status[2], 0x40u);
    EXPECT_EQ(status[3], 1u);
    nnSetUpNodeStatusList2(nullptr, depth, 2, 7);
    EXPECT_EQ(depth[1], 0.0f);
    EXPECT_EQ(depth[2], 5.0f);
    nnSetUpNodeStatusList2(status, nullptr, 4, 9);
    EXPECT_EQ(status[3], 9u);
    // A count of zero or below must write nothing.
    nnSetUpNodeStatusList2(status, depth, 0, 3);
    nnSetUpNodeStatusList(status, -1, 3);
    EXPECT_EQ(status[0], 9u);
}

// Each list is sorted by the key its type declares and repeats a value in its other field, to fix
// which entry wins.
class NnNodeNames : public ::testing::Test {
protected:
    NNS_NODENAME by_index_[4] = {{0, "root"}, {2, "arm"}, {5, "arm"}, {9, "head"}};
    NNS_NODENAME by_name_[4] = {{3, "arm"}, {1, "head"}, {3, "leg"}, {0, "root"}};
    NNS_NODENAMELIST index_list_ = {NNE_NODENAME_SORT_INDEX, 4, by_index_};
    NNS_NODENAMELIST name_list_ = {NNE_NODENAME_SORT_NAME, 4, by_name_};
};

TEST_F(NnNodeNames, LookupsSearchByTheListsOrderAndReportMisses)
{
    EXPECT_STREQ(nnGetNodeName(&index_list_, 5), "arm");
    EXPECT_STREQ(nnGetNodeName(&index_list_, 9), "head");
    // Before the first index, in two gaps, and after the last.
    for (int missing : {-1, 1, 4, 10})
        EXPECT_EQ(nnGetNodeName(&index_list_, missing), nullptr) << missing;
    EXPECT_EQ(nnGetNodeIndex(&index_list_, "arm"), 2);  // first of two equal names

    EXPECT_EQ(nnGetNodeIndex(&name_list_, "leg"), 3);
    EXPECT_EQ(nnGetNodeIndex(&name_list_, "root"), 0);
    // "ar" is a prefix of "arm" and must not match it.
    for (const char* missing : {"aaa", "zzz", "hip", "ar"})
        EXPECT_EQ(nnGetNodeIndex(&name_list_, missing), -1) << missing;
    EXPECT_STREQ(nnGetNodeName(&name_list_, 3), "arm");  // first entry with the index
}

TEST_F(NnNodeNames, UnknownListTypeAndEmptyListsFindNothing)
{
    // Type 2 is neither sort order, so even entries that exist are not found.
    NNS_NODENAMELIST other = {2, 4, by_index_};
    EXPECT_EQ(nnGetNodeName(&other, 0), nullptr);
    EXPECT_EQ(nnGetNodeIndex(&other, "root"), -1);
    NNS_NODENAMELIST empty = {NNE_NODENAME_SORT_NAME, 0, by_name_};
    EXPECT_EQ(nnGetNodeIndex(&empty, "arm"), -1);
    EXPECT_EQ(nnGetNodeName(nullptr, 0), nullptr);
}

}  // namespace
