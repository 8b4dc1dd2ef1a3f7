#include <gtest/gtest.h>

#include <vector>

#include "varenholt/vh_records.h"

namespace {

// An entry that counts the copies and moves made of any entry.
struct HandledEntry {
    static int handled;
    int value = 0;
    HandledEntry(int v) : value(v) {}
    HandledEntry(const HandledEntry& o) : value(o.value) { handled++; }
    HandledEntry(HandledEntry&& o) noexcept : value(o.value) { handled++; }
    HandledEntry& operator=(const HandledEntry& o) { value = o.value; handled++; return *this; }
    HandledEntry& operator=(HandledEntry&& o) noexcept { value = o.value; handled++; return *this; }
};
int HandledEntry::handled = 0;

// A full record takes each new entry in the oldest's place: the entry is
// handled a bounded number of times and no other entry moves, and the record
// still reads oldest first.
TEST(VhRecord, AnEntryIntoAFullRecordMovesNoOtherEntry)
{
    VhRecord<HandledEntry> record;
    for (int i = 0; i < int(VH_RECORD_MAX); i++)
        record.push_back(i);
    const int extra = 5;
    for (int i = int(VH_RECORD_MAX); i < int(VH_RECORD_MAX) + extra; i++) {
        HandledEntry::handled = 0;
        record.push_back(i);
        EXPECT_LE(HandledEntry::handled, 2) << "entry " << i;
    }
    ASSERT_EQ(record.size(), VH_RECORD_MAX);
    EXPECT_EQ(record.front().value, extra);
    EXPECT_EQ(record.back().value, int(VH_RECORD_MAX) + extra - 1);
    int expected = extra;
    for (const HandledEntry& c : record)
        EXPECT_EQ(c.value, expected++);
    const std::vector<HandledEntry> copy = record;
    ASSERT_EQ(copy.size(), VH_RECORD_MAX);
    EXPECT_EQ(copy[0].value, extra);
    record.clear();
    EXPECT_TRUE(record.empty());
    record.push_back(7);
    EXPECT_EQ(record.front().value, 7);
}

}  // namespace
