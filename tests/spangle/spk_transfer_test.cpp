/*
 * Checks two tables that store a pointer with a size or a value under a key: the transfer table,
 * keyed by a name or an int, and the buffer manager, keyed by a number. The fixture starts both on
 * a small test heap, and most cases then use the free functions. Those return 0 from attach and
 * detach in the calls checked here, so a case judges the outcome by looking the key up again. The
 * instance methods tell success from refusal by 1 and 0. After the exit calls, lookups give null
 * until a new init.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_heap.h"
#include "tests/spangle/kit_heap_fixture.h"
#include "spangle/kernel/hy_spk_transfer.h"

namespace {

class KitTransfer : public KitHeapTest {
protected:
    KitTransfer() : KitHeapTest(64 * 1024, true) {}
    void SetUp() override {
        // The heap fixture goes up first and comes down last, so both tables live wholly within
        // its lifetime.
        KitHeapTest::SetUp();
        _spkTransferInit();
        _spkBufferManagerInit();
    }
    void TearDown() override {
        // The last case has already called both exits when this runs, so a second exit must do no
        // harm.
        _spkTransferExit();
        _spkBufferManagerExit();
        KitHeapTest::TearDown();
    }

    int a_ = 1, b_ = 2, c_ = 3;
};

TEST_F(KitTransfer, StandardShaderDataReadsBackAsAttached) {
    const uint32_t record[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(SpkTransferAttachData(record, "STD_SHADER_DATA_BUFF", 20, 0x77), 0);
    unsigned size = 0, value = 0;
    EXPECT_EQ(SpkTransferGetData("STD_SHADER_DATA_BUFF", &size, &value), record);
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(value, 0x77u);
    // The copy holds the same characters at another address, so the lookup has to compare text,
    // not pointers.
    const std::string copy = "STD_SHADER_DATA_BUFF";
    EXPECT_EQ(SpkTransferGetData(copy.c_str(), nullptr, nullptr), record);
    // A stored name is matched whole: a prefix of it finds nothing.
    EXPECT_EQ(SpkTransferGetData("STD_SHADER", nullptr, nullptr), nullptr);
}

TEST_F(KitTransfer, NamesWithOneFirstCharacterShareAChain) {
    SpkTransferAttachData(&a_, "SHADOW", 1, 10);
    SpkTransferAttachData(&b_, "SCREEN", 2, 20);
    // Both names must fall in one chain, or the case would not exercise a walk past a neighbour.
    ASSERT_EQ(_spkDataTransfer::_nameChain("SHADOW"), _spkDataTransfer::_nameChain("SCREEN"));
    // The name is taken, so this attach is dropped: the lookup still gives b_ with size 2, not c_
    // with size 3.
    SpkTransferAttachData(&c_, "SCREEN", 3, 30);
    unsigned size = 0;
    EXPECT_EQ(SpkTransferGetData("SCREEN", &size, nullptr), &b_);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(SpkTransferDetachData("SCREEN"), 0);
    // Null here also shows that the refused duplicate was not waiting behind the removed entry.
    EXPECT_EQ(SpkTransferGetData("SCREEN", nullptr, nullptr), nullptr);
    EXPECT_EQ(SpkTransferGetData("SHADOW", &size, nullptr), &a_);
    EXPECT_EQ(size, 1u);
}

TEST_F(KitTransfer, NumberedEntries) {
    // 3, 23 and 43 leave the same remainder on division by 20. Removing 23 must leave the other
    // two within reach.
    SpkTransferAttachData(&a_, 3, 1, 0);
    SpkTransferAttachData(&b_, 23, 2, 0);
    SpkTransferAttachData(&c_, 43, 3, 0);
    SpkTransferAttachData(&c_, 23, 9, 0);
    unsigned size = 0;
    EXPECT_EQ(SpkTransferGetData(23, &size, nullptr), &b_);
    EXPECT_EQ(size, 2u);
    SpkTransferDetachData(23);
    EXPECT_EQ(SpkTransferGetData(23, nullptr, nullptr), nullptr);
    EXPECT_EQ(SpkTransferGetData(3, nullptr, nullptr), &a_);
    EXPECT_EQ(SpkTransferGetData(43, nullptr, nullptr), &c_);
    SpkTransferAttachData(nullptr, 7, 1, 0);
    // Null is the answer whether the null pointer was stored or refused, so this fixes only what
    // the caller sees.
    EXPECT_EQ(SpkTransferGetData(7, nullptr, nullptr), nullptr);
}

TEST_F(KitTransfer, NegativeNumbersAndHighBytesUseValidChains) {
    // Where char is signed, 0x80 reads as -128 and 0xFF as -1, so a chain taken straight from the
    // first character would be negative.
    const char high[] = {char(0x80), 'x', 0};
    const char top[] = {char(0xFF), 0};
    // The remainder of a negative int is zero or negative in C++, so a plain modulo is no valid
    // index. The last value is the smallest int, whose negation overflows.
    for (int n : {-1, -20, -21, -2147483647 - 1}) {
        EXPECT_GE(_spkDataTransfer::_numberChain(n), 0);
        EXPECT_LT(_spkDataTransfer::_numberChain(n), _spkDataTransfer::kChains);
        // Unsigned subtraction gives the magnitude without signed overflow, 2147483648 for the
        // smallest int.
        SpkTransferAttachData(&a_, n, 0u - unsigned(n), 0);
        EXPECT_EQ(SpkTransferGetData(n, nullptr, nullptr), &a_) << n;
    }
    for (const char* name : {high, top}) {
        EXPECT_GE(_spkDataTransfer::_nameChain(name), 0);
        EXPECT_LT(_spkDataTransfer::_nameChain(name), _spkDataTransfer::kChains);
        SpkTransferAttachData(&b_, name, 1, 0);
        EXPECT_EQ(SpkTransferGetData(name, nullptr, nullptr), &b_);
        SpkTransferDetachData(name);
        EXPECT_EQ(SpkTransferGetData(name, nullptr, nullptr), nullptr);
    }
}

TEST_F(KitTransfer, BufferManagerKeepsTheFirstOfANumberAndDetachesExactlyOne) {
    SpkBufferManagerAttach(&a_, 1, 100);
    SpkBufferManagerAttach(&b_, 2, 200);
    SpkBufferManagerAttach(&c_, 3, 300);
    // Number 1 is taken, so a_ and its value 100 stay.
    SpkBufferManagerAttach(&c_, 1, 999);
    unsigned value = 0;
    EXPECT_EQ(SpkBufferManagerGetData(1, &value), &a_);
    EXPECT_EQ(value, 100u);
    EXPECT_EQ(SpkBufferManagerDetach(2), 0);
    EXPECT_EQ(SpkBufferManagerGetData(2, nullptr), nullptr);
    EXPECT_EQ(SpkBufferManagerGetData(1, nullptr), &a_);
    EXPECT_EQ(SpkBufferManagerGetData(3, &value), &c_);
    EXPECT_EQ(value, 300u);
}

TEST_F(KitTransfer, InstanceMethodsReportSuccess) {
    _spkDataTransfer* t = new _spkDataTransfer;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t->tag, 4), "SDTB");
    EXPECT_EQ(t->_attachData(&a_, "N", 1, 2), 1);
    EXPECT_EQ(t->_attachData(&a_, "N", 1, 2), 0);
    EXPECT_EQ(t->_attachData(&a_, 4, 1, 2), 1);
    // The name "N" and the number 4 share one count, and the refused duplicate is not counted.
    EXPECT_EQ(t->count, 2u);
    EXPECT_EQ(t->_detachData("N"), 1);
    EXPECT_EQ(t->_detachData("N"), 0);
    delete t;
    _spkBufferManager* m = new _spkBufferManager;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::string(m->tag, 4), "SBMB");
    EXPECT_EQ(m->_attachData(&a_, 4, 1), 1);
    EXPECT_EQ(m->_attachData(&b_, 4, 1), 0);
    EXPECT_EQ(m->_detachData(4), 1);
    EXPECT_EQ(m->_detachData(4), 0);
    delete m;
}

TEST_F(KitTransfer, AfterExitEveryCallAnswersZeroOrNull) {
    SpkTransferAttachData(&a_, "A", 1, 1);
    SpkBufferManagerAttach(&a_, 1, 1);
    _spkTransferExit();
    _spkBufferManagerExit();
    // The 5 is a marker: a lookup that fails must leave the caller's size untouched.
    unsigned size = 5;
    EXPECT_EQ(SpkTransferAttachData(&a_, "B", 1, 1), 0);
    EXPECT_EQ(SpkTransferAttachData(&a_, 2, 1, 1), 0);
    EXPECT_EQ(SpkTransferGetData("A", &size, nullptr), nullptr);
    EXPECT_EQ(SpkTransferGetData("B", nullptr, nullptr), nullptr);
    EXPECT_EQ(SpkTransferGetData(2, nullptr, nullptr), nullptr);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(SpkTransferDetachData("A"), 0);
    EXPECT_EQ(SpkTransferDetachData(2), 0);
    EXPECT_EQ(SpkBufferManagerAttach(&a_, 2, 1), 0);
    EXPECT_EQ(SpkBufferManagerGetData(1, nullptr), nullptr);
    EXPECT_EQ(SpkBufferManagerDetach(1), 0);
}

}  // namespace
