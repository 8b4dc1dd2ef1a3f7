/*
 * Checks the tag and status words an IzBase object carries, the lines its print methods build, and
 * two math constants. A small derived class sets its own tag and status, and two helpers read the
 * tag straight from the object's bytes, so it can be checked after a destructor has run. The print
 * tests create the capture object first, because it has to exist before the lines are printed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "system/iz_base.h"
#include "system/iz_const.h"
#include "tests/system/iz_print_capture.h"

using Pieces = std::vector<std::string>;

namespace {

class HeapLikeObject : public IzBase {
public:
    HeapLikeObject() { SetTypeTag(IzMakeTypeTag('H', 'E', 'A', 'P')); }
    // The base destructor still runs after this one, and the tests expect DEAD to remain in memory
    // after both.
    ~HeapLikeObject() override { WriteDeadTag(); }
    void MarkReady() { SetStatus(IZ_STATUS_READY); }
};

// The tag word follows the vtable pointer. Read as raw memory (volatile), as
// one would look at a destroyed object in a memory dump.
std::string tagBytes(const void* object) {
    const volatile char* bytes = static_cast<const volatile char*>(object) + sizeof(void*);
    return std::string{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Puts the lowest address in the lowest byte, whatever the host byte order: 44 45 41 44 gives
// 0x44414544.
uint32_t tagWord(const void* object) {
    const volatile unsigned char* bytes = static_cast<const volatile unsigned char*>(object) + sizeof(void*);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

TEST(IzBase, NewObjectIsTaggedBaseWithClearWords) {
    IzBase object;
    EXPECT_EQ(tagBytes(&object), "BASE");
    EXPECT_EQ(object.GetTypeTag(), 0x45534142u);
    EXPECT_EQ(object.GetStatusFlags(), 0u);
    uint32_t words[2];
    // Offset 12 is an 8-byte vtable pointer plus the 4-byte tag, so this check relies on 64-bit
    // pointers.
    std::memcpy(words, reinterpret_cast<const char*>(&object) + 12, sizeof(words));
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(IzBase::GetObjectNumber(), 0u);
}

TEST(IzBase, DestroyedObjectReadsDeadInMemory) {
    alignas(IzBase) unsigned char storage[sizeof(HeapLikeObject)];
    // Placement new into a local buffer keeps the bytes readable after the explicit destructor
    // call.
    HeapLikeObject* object = new (storage) HeapLikeObject;
    EXPECT_EQ(tagBytes(storage), "HEAP");
    object->~HeapLikeObject();
    EXPECT_EQ(tagBytes(storage), "DEAD");
    EXPECT_EQ(tagWord(storage), 0x44414544u);

    // Constructing here overwrites the old DEAD with BASE, so the second DEAD can only come from
    // destroying a plain IzBase.
    IzBase* plain = new (storage) IzBase;
    plain->~IzBase();
    EXPECT_EQ(tagBytes(storage), "DEAD");
}

TEST(IzBase, StatusBitsAreSetByDerivedClasses) {
    HeapLikeObject object;
    object.MarkReady();
    EXPECT_EQ(object.GetStatusFlags(), 0x20000000u);
    EXPECT_TRUE(object.TestStatus(IZ_STATUS_READY));
    EXPECT_FALSE(object.TestStatus(IZ_STATUS_ERROR | IZ_STATUS_BUSY));
}

TEST(IzBase, LogAndErrorLinesCarryTheTag) {
    IzPrintCapture capture;
    HeapLikeObject heap;
    heap.LogPrint("size %u", 64u);
    EXPECT_EQ(capture.pieces(), (Pieces{"(HEAP)/", "size 64", "\n"}));
    capture.clear();
    heap.ErrorPrint("out of memory.");
    EXPECT_EQ(capture.pieces(), (Pieces{"00000000(", "HEAP)/", "out of memory.", "\n"}));
    capture.clear();
    IzBase base;
    base.ErrorPrint(2, "%s", "x.bin");
    EXPECT_EQ(capture.pieces(), (Pieces{"00000000(", "BASE)/", "File Open: ", "x.bin", "\n"}));
    capture.clear();
    base.ErrorPrint(12, "z");
    EXPECT_EQ(capture.text(), "00000000(BASE)/Code 12: z\n");
}

TEST(IzBase, ObjectPrintsIgnoreTheOutputLevel) {
    // Level 0 silences the free functions IzLogPrint and IzErrorPrint, while the methods of an
    // object still reach stderr.
    IzPrintCapture capture(IZ_ERROR_OUTPUT_STDERR, 0);
    IzBase object;
    testing::internal::CaptureStderr();
    object.LogPrint("a");
    object.ErrorPrint("b");
    object.ErrorPrint(4, "c");
    IzLogPrint("not shown");
    IzErrorPrint("not shown");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "(BASE)/a\n00000000(BASE)/b\n00000000(BASE)/File Write: c\n");
}

TEST(IzBase, LongObjectMessagesAreWrittenWhole) {
    IzPrintCapture capture;
    IzBase object;
    std::string text(600, 'k');
    object.LogPrint("%s", text.c_str());
    EXPECT_EQ(capture.text(), "(BASE)/" + text + "\n");
}

TEST(IzConst, UnitMatrixAndZeroVector) {
    for (int row = 0; row < 4; row++) {
        for (int col = 0; col < 4; col++) {
            EXPECT_EQ(IZ_UNIT_MATRIX[row * 4 + col], row == col ? 1.0f : 0.0f);
        }
    }
    EXPECT_EQ(IZ_ZERO_VECTOR[0], 0.0f);
    EXPECT_EQ(IZ_ZERO_VECTOR[1], 0.0f);
    EXPECT_EQ(IZ_ZERO_VECTOR[2], 0.0f);
    EXPECT_EQ(IZ_ZERO_VECTOR[3], 1.0f);
}
