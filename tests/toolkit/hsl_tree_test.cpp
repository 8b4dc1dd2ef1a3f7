/*
 * Checks the HSL value and tree classes on small trees built by hand, without a parser. Each test
 * runs on the global heap that MlHeapTest makes for it, so tests of ownership compare heapStatus()
 * before and after. addSymbol builds named nodes, and childNames and childNamesBackward read a
 * child list back by sibling links and by index, so that a list operation has to get both right.
 * Roots on the stack end with their scope; roots made with new or returned by CutTree,
 * DuplicateTree and CreateClone are ended with DestroyTree or handed to AppendTree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/hsl_test_util.h"
#include "tests/toolkit/ml_heap_fixture.h"
#include "toolkit/hsl/ml_hsl_tree.h"

namespace {

class HslTreeTest : public MlHeapTest {
protected:
    // A symbol child named name.
    static MlHslTree* addSymbol(MlHslTree* parent, const char* name) {
        // A node's name is the text of its data, so giving the data here replaces the number the
        // child would otherwise be named by.
        MlHslTree* child = parent->AddChildTree();
        child->SetType(ML_HSL_TREE_TYPE_SYMBOL);
        child->SetData(MlHslData(name));
        return child;
    }
    static std::vector<std::string> childNames(const MlHslTree* node) {
        std::vector<std::string> names;
        // Follows the forward sibling links and checks the parent of each child on the way, so a
        // child that was moved without its parent being updated fails here.
        for (MlHslTree* child = node->GetChildTree(0); child != nullptr; child = child->GetNextTree()) {
            names.push_back(child->GetName());
            EXPECT_EQ(child->GetParent(), node);
        }
        return names;
    }
    static std::vector<std::string> childNamesBackward(const MlHslTree* node) {
        std::vector<std::string> names;
        // Asks for the children by index from the last down to 0 and inserts each name at the
        // front, so the result is in list order and compares with the same expected list as
        // childNames.
        for (int i = node->GetChildSize() - 1; i >= 0; i--) {
            names.insert(names.begin(), node->GetChildTree(i)->GetName());
        }
        return names;
    }
};

TEST_F(HslTreeTest, ValueFromTextConvertsOnceOnFirstUse)
{
    MlHslData value(MlString("1.5"), ML_HSL_DATA_F32 | ML_HSL_DATA_PENDING);
    // Reading the type word does not convert: the pending bit is still set here. GetS32 below
    // converts the text, cuts 1.5 to 1 and clears the bit.
    EXPECT_EQ(value.GetTypeWord(), ML_HSL_DATA_F32 | ML_HSL_DATA_PENDING);
    EXPECT_EQ(value.GetS32(), 1);
    EXPECT_EQ(value.GetTypeWord(), static_cast<uint32_t>(ML_HSL_DATA_F32));
    EXPECT_FLOAT_EQ(value.GetF32(), 1.5f);
    // The original text outlives the conversion, so the value is written as 1.5 and not as
    // 1.500000.
    EXPECT_STREQ(value.GetDataString().GetText(), "1.5");

    // Reading stops at the first character that does not fit a number, so "0x10" gives 0 and
    // "12abc" gives 12. The integer is cut toward zero (-2.75 gives -2), and 1e30 is held at the
    // largest 32-bit value.
    struct Case {
        const char* text;
        uint32_t type;
        int32_t s32;
        float f32;
    } cases[] = {
        {"-3", ML_HSL_DATA_S32, -3, -3.0f},
        {"+4", ML_HSL_DATA_S32, 4, 4.0f},
        {"0x10", ML_HSL_DATA_S32, 0, 0.0f},
        {"", ML_HSL_DATA_S32, 0, 0.0f},
        {".", ML_HSL_DATA_F32, 0, 0.0f},
        {"-2.75", ML_HSL_DATA_F32, -2, -2.75f},
        {"1e30", ML_HSL_DATA_F32, 2147483647, 1e30f},
        {"12abc", ML_HSL_DATA_STRING, 12, 12.0f},
        {"abc", ML_HSL_DATA_STRING, 0, 0.0f},
    };
    for (const Case& c : cases) {
        // A fresh pending value for each case, so GetS32 is the call that converts and GetF32
        // reads what that conversion left. The text must come through unchanged.
        MlHslData v(MlString(c.text), c.type | ML_HSL_DATA_PENDING);
        EXPECT_EQ(v.GetS32(), c.s32) << c.text;
        EXPECT_FLOAT_EQ(v.GetF32(), c.f32) << c.text;
        EXPECT_STREQ(v.GetText().GetText(), c.text);
    }
}

TEST_F(HslTreeTest, NumbersWithoutTextAreWrittenWithPrintfForms)
{
    EXPECT_STREQ(MlHslData(2.0f).GetDataString().GetText(), "2.000000");
    EXPECT_STREQ(MlHslData(7).GetDataString().GetText(), "7");
    EXPECT_STREQ(MlHslData(-12).GetDataString().GetText(), "-12");
    // Strings are written in quotes, even when empty, while GetText returns them without.
    EXPECT_STREQ(MlHslData("two words").GetDataString().GetText(), "\"two words\"");
    EXPECT_STREQ(MlHslData("").GetDataString().GetText(), "\"\"");
    // A pending number with empty text is written as nothing, not as 0, although it reads as 0.
    MlHslData pending(MlString(), ML_HSL_DATA_S32 | ML_HSL_DATA_PENDING);
    EXPECT_STREQ(pending.GetDataString().GetText(), "");
    EXPECT_EQ(pending.GetS32(), 0);
}

TEST_F(HslTreeTest, MissingPropertyReadsAsDefault)
{
    MlHslRoot root;
    root.SetProperty("present", MlHslData(5));
    const MlHslData& missing = root.GetProperty("absent");
    EXPECT_EQ(missing.GetS32(), 0);
    EXPECT_EQ(missing.GetF32(), 0.0f);
    EXPECT_STREQ(missing.GetText().GetText(), "");
    // Comparing addresses shows that a failed lookup returns the shared default object itself, so
    // the reference does not point at a temporary.
    EXPECT_EQ(&root.GetProperty(static_cast<const char*>(nullptr)), &MlHslTree::_def_result);
    MlHslData def(9);
    EXPECT_EQ(root.GetProperty("absent", def).GetS32(), 9);
    // The root has one property, so index 3 is past the end and the caller's default is returned;
    // for a property that exists the default is ignored.
    EXPECT_EQ(root.GetProperty(3, def).GetS32(), 9);
    EXPECT_EQ(&root.GetProperty(3), &MlHslTree::_def_result);
    EXPECT_EQ(root.GetProperty("present", def).GetS32(), 5);
}

TEST_F(HslTreeTest, PropertyIndexesAndComments)
{
    MlHslRoot root;
    root.SetProperty("a", MlHslData(1));
    root.SetProperty("b", MlHslData(2));
    // The accessors treat a negative index differently: the value and the name fall back to
    // property 0, while the comment gives null.
    EXPECT_EQ(root.GetProperty(-1).GetS32(), 1);
    EXPECT_EQ(root.GetProperty(1).GetS32(), 2);
    EXPECT_STREQ(root.GetPropertyName(-3), "a");
    EXPECT_STREQ(root.GetPropertyName(1), "b");
    EXPECT_EQ(root.GetPropertyName(2), nullptr);
    EXPECT_EQ(root.GetPropertyComment(-1), nullptr);
    EXPECT_EQ(root.GetPropertyComment(2), nullptr);
    // An empty string means that the property exists without a comment; null means that there is
    // no such property.
    EXPECT_STREQ(root.GetPropertyComment(0), "");
    EXPECT_EQ(root.GetPropertyComment("zz"), nullptr);
    root.SetPropertyComment(1, "second");
    root.SetPropertyComment("a", MlString("first"));
    // An index out of range is dropped here and not taken as 0, so the comment of "a" must still
    // be "first" below.
    root.SetPropertyComment(-1, "ignored");
    root.SetPropertyComment(7, "ignored");
    EXPECT_STREQ(root.GetPropertyComment(0), "first");
    EXPECT_STREQ(root.GetPropertyComment("b"), "second");
    root.SetPropertyComment("b", static_cast<const char*>(nullptr));
    EXPECT_STREQ(root.GetPropertyComment("b"), "");
    EXPECT_EQ(root.GetPropertySize(), 2);
    EXPECT_EQ(root.CheckPropertyExist("b"), 1);
    EXPECT_EQ(root.CheckPropertyExist("c"), 0);
}

TEST_F(HslTreeTest, SettingExistingPropertyKeepsPlaceAndComment)
{
    MlHslRoot root;
    root.SetProperty("x", MlHslData(1));
    root.SetProperty("y", MlHslData(2));
    root.SetProperty("z", MlHslData(3));
    root.SetPropertyComment("y", "why");
    // Setting a name that exists replaces the value and its type in place: "y" stays at index 1
    // with its comment, and the count stays 3.
    root.SetProperty(MlString("y"), MlHslData("changed"));
    EXPECT_EQ(root.GetPropertySize(), 3);
    EXPECT_STREQ(root.GetPropertyName(1), "y");
    EXPECT_STREQ(root.GetProperty(1).GetText().GetText(), "changed");
    EXPECT_EQ(root.GetProperty(1).GetType(), static_cast<uint32_t>(ML_HSL_DATA_STRING));
    EXPECT_STREQ(root.GetPropertyComment(1), "why");
    root.EraseProperty("x");
    EXPECT_STREQ(root.GetPropertyName(0), "y");
    root.EraseProperty("z");
    // Erasing an unknown name does nothing, so after "x" and "z" are gone only "y" is left.
    root.EraseProperty("nothing");
    EXPECT_EQ(root.GetPropertySize(), 1);
}

TEST_F(HslTreeTest, ChildLookupByNameAndIndex)
{
    MlHslRoot root;
    MlHslTree* first_a = addSymbol(&root, "A");
    addSymbol(&root, "B");
    MlHslTree* second_a = addSymbol(&root, "A");
    EXPECT_EQ(root.GetChildTree("A", 0), first_a);
    // The number counts only children of that name: ("A", 1) is the second "A", which is child 2
    // of the whole list because "B" lies between.
    EXPECT_EQ(root.GetChildTree("A", 1), second_a);
    EXPECT_EQ(root.GetChildTree("A", 1), root.GetChildTree(2));
    EXPECT_EQ(root.GetChildTree("A", 2), nullptr);
    // Unlike GetProperty, a child lookup does not turn a negative index into 0.
    EXPECT_EQ(root.GetChildTree("A", -1), nullptr);
    EXPECT_EQ(root.GetChildTree(nullptr, 0), nullptr);
    EXPECT_EQ(root.GetChildSize("A"), 2);
    EXPECT_EQ(root.GetChildSize(nullptr), 0);
    EXPECT_EQ(root.GetChildSize(), 3);
    EXPECT_EQ(root.GetChildTree(3), nullptr);
    EXPECT_EQ(root.GetChildTree(-1), nullptr);
    EXPECT_EQ(first_a->GetNextTree("A"), second_a);
    EXPECT_EQ(second_a->GetNextTree("A"), nullptr);
}

TEST_F(HslTreeTest, NewChildIsNamedByItsNumber)
{
    MlHslRoot root;
    MlHslTree* child = root.AddChildTree();
    EXPECT_EQ(child->GetType(), ML_HSL_TREE_TYPE_UNSET);
    // The order of these checks matters: the data has no text until the lookup by name on the next
    // line gives the child its number as a name.
    EXPECT_TRUE(child->GetData().GetText().IsEmpty());
    EXPECT_EQ(root.GetChildTree("0", 0), child);
    EXPECT_STREQ(child->GetData().GetText().GetText(), "0");
    EXPECT_STREQ(root.GetName(), "ROOT");
    EXPECT_EQ(root.GetType(), ML_HSL_TREE_TYPE_ROOT);
}

TEST_F(HslTreeTest, InsertChildTreePlacesNewChildAtIndex)
{
    struct Case {
        int index;
        std::vector<std::string> expected;
    } cases[] = {
        {1, {"X", "0", "Y"}},
        {0, {"0", "X", "Y"}},
        {-4, {"0", "X", "Y"}},
        {2, {"X", "Y", "0"}},
        {5, {"X", "Y", "0"}},
    };
    for (const Case& c : cases) {
        MlHslRoot root;
        addSymbol(&root, "X");
        addSymbol(&root, "Y");
        root.InsertChildTree(c.index);
        EXPECT_EQ(childNames(&root), c.expected) << c.index;
        EXPECT_EQ(childNamesBackward(&root), c.expected) << c.index;
    }
    // In an empty list the new child becomes the first one, whatever the index.
    MlHslRoot empty;
    empty.InsertChildTree(3);
    EXPECT_EQ(childNames(&empty), std::vector<std::string>{"0"});
}

TEST_F(HslTreeTest, AppendTreeMovesChildrenAndDeletesRoot)
{
    auto before = heapStatus();
    struct Case {
        int index;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"p", "q", "X", "Y"}},
        {1, {"X", "p", "q", "Y"}},
        {9, {"X", "Y", "p", "q"}},
    };
    for (const Case& c : cases) {
        MlHslRoot target;
        addSymbol(&target, "X");
        addSymbol(&target, "Y");
        // AppendTree takes the source over, moving its children and deleting the emptied root. The
        // source therefore has to come from new and is not touched after the call.
        MlHslRoot* source = new MlHslRoot();
        addSymbol(addSymbol(source, "p"), "inner");
        addSymbol(source, "q");
        target.AppendTree(source, c.index);
        EXPECT_EQ(childNames(&target), c.expected) << c.index;
        EXPECT_EQ(childNamesBackward(&target), c.expected) << c.index;
        EXPECT_EQ(target.GetChildTree("p", 0)->GetChildSize(), 1);
    }
    {
        MlHslRoot target;
        // An empty source adds no children but is still deleted, which the heap comparison below
        // would show.
        target.AppendTree(new MlHslRoot(), 0);
        EXPECT_EQ(target.GetChildSize(), 0);
    }
    EXPECT_EQ(heapStatus(), before);
}

TEST_F(HslTreeTest, AppendTreeRefusesItsOwnTree)
{
    MlHslRoot* root = new MlHslRoot();
    MlHslTree* child = addSymbol(root, "c");
    // The target lies inside the tree to be appended, so moving it would hang the tree below
    // itself. The call is refused without deleting the source, and the test still has to destroy
    // the root.
    child->AppendTree(root, 0);
    root->AppendTree(root, 0);
    EXPECT_EQ(root->GetChildTree(0), child);
    root->DestroyTree();
}

TEST_F(HslTreeTest, CutAndDuplicateGiveIndependentTrees)
{
    auto before = heapStatus();
    {
        MlHslRoot root;
        MlHslTree* a = addSymbol(&root, "a");
        addSymbol(&root, "b");
        a->SetProperty("x", MlHslData(1));
        a->SetPropertyComment("x", "kept");
        // A node's own comment is left out of a duplicate, while the comments on its properties
        // are copied.
        a->SetComment(MlString("not copied"));
        addSymbol(addSymbol(a, "inner"), "leaf");

        // The duplicate comes back under a new root, with the copied node as that root's child 0.
        MlHslRoot* copy = a->DuplicateTree();
        MlHslTree* a_copy = copy->GetChildTree(0);
        EXPECT_EQ(mlHslTreeDifference(a, a_copy), "");
        EXPECT_STREQ(a_copy->GetPropertyComment("x"), "kept");
        EXPECT_TRUE(a_copy->GetComment().IsEmpty());
        // Changes the copy at two depths and then reads the original, which shows that neither
        // properties nor descendants are shared.
        a_copy->SetProperty("x", MlHslData(2));
        a_copy->GetChildTree(0)->EraseChildTree(0);
        EXPECT_EQ(a->GetProperty("x").GetS32(), 1);
        EXPECT_EQ(a->GetChildTree(0)->GetChildSize(), 1);

        // CutTree moves the node itself, so the pointer stays valid under the new root. Destroying
        // that root below ends the node too, and it is not used afterwards.
        MlHslRoot* cut = a->CutTree();
        EXPECT_EQ(root.GetChildSize(), 1);
        EXPECT_STREQ(root.GetChildTree(0)->GetName(), "b");
        EXPECT_EQ(cut->GetChildTree(0), a);
        EXPECT_EQ(a->GetParent(), cut);
        EXPECT_STREQ(cut->GetName(), "ROOT");
        cut->DestroyTree();
        EXPECT_EQ(root.GetChildSize(), 1);
        EXPECT_EQ(copy->GetChildTree(0)->GetProperty("x").GetS32(), 2);
        copy->DestroyTree();
    }
    EXPECT_EQ(heapStatus(), before);
}

TEST_F(HslTreeTest, CloneCopiesRootDataPropertiesAndChildren)
{
    MlHslRoot root;
    root.SetProperty("version", MlHslData(3));
    addSymbol(addSymbol(&root, "a"), "b");
    MlHslRoot* clone = root.CreateClone();
    // The comparison starts at the roots, so the root's own property "version" has to be copied as
    // well as the children.
    EXPECT_EQ(mlHslTreeDifference(&root, clone), "");
    EXPECT_EQ(clone->GetType(), ML_HSL_TREE_TYPE_ROOT);
    clone->EraseChildTree("a", 0);
    EXPECT_EQ(root.GetChildSize(), 1);
    EXPECT_EQ(clone->GetChildSize(), 0);
    clone->DestroyTree();
}

TEST_F(HslTreeTest, EraseChildTreeRelinksSiblings)
{
    MlHslRoot root;
    for (const char* name : {"a", "b", "c", "b"}) {
        addSymbol(&root, name);
    }
    // Removes the second "b", which is the fourth child. The next two calls match nothing and must
    // leave the list alone.
    root.EraseChildTree("b", 1);
    root.EraseChildTree(9);
    root.EraseChildTree("zz", 0);
    EXPECT_EQ(childNames(&root), (std::vector<std::string>{"a", "b", "c"}));
    root.EraseChildTree(1);
    EXPECT_EQ(childNames(&root), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(childNamesBackward(&root), (std::vector<std::string>{"a", "c"}));
    root.EraseChildTree(0);
    // Empties the list; adding a child afterwards shows that no link to an erased node was kept.
    root.EraseChildTree(0);
    EXPECT_EQ(root.GetChildSize(), 0);
    addSymbol(&root, "again");
    EXPECT_EQ(childNames(&root), std::vector<std::string>{"again"});
}

}  // namespace
