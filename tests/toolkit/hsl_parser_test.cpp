/*
 * Parses short tree texts, inspects the nodes and properties, writes the trees back and parses the
 * result again. Texts go through parse(), which returns a root that the test must destroy, or null
 * when the text is refused. Messages arrive through a static hook that SetUp installs, and are
 * compared as Shift-JIS bytes converted from UTF-8 literals. The writer tests share one small tree
 * built before each of them. Refused texts are also checked against the heap status taken
 * beforehand, so a partly built tree left behind shows up.
 */
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

#include "tests/system/iz_print_capture.h"
#include "tests/toolkit/hsl_test_util.h"
#include "tests/toolkit/ml_heap_fixture.h"
#include "toolkit/hsl/ml_hsl_parser.h"

namespace {

// The Shift-JIS bytes of a UTF-8 text, converted by the C library.
std::string sjis(const std::string& utf8)
{
    iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = utf8;
    // Two bytes for each input byte is more than enough, since a Shift-JIS character takes at most
    // two bytes.
    std::string out(in.size() * 2 + 4, '\0');
    char* src = in.data();
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    EXPECT_NE(iconv(cd, &src, &src_left, &dst, &dst_left), static_cast<size_t>(-1)) << utf8;
    iconv_close(cd);
    // iconv lowers dst_left by what it wrote, so the difference is the converted length; the
    // unused zero bytes are cut off.
    out.resize(out.size() - dst_left);
    return out;
}

// Collects the parser's messages for comparison. The hook is a plain function pointer without a
// context argument, so the collector and its list have to be static.
class HslParserTest : public MlHeapTest {
protected:
    void SetUp() override {
        MlHeapTest::SetUp();
        // The list outlives a single test, so messages of an earlier one must go first.
        errors().clear();
        MlHslParser::_errorfunc = &HslParserTest::collect;
    }
    void TearDown() override {
        // Unhooks the collector, so that later parses outside this fixture do not report into it.
        MlHslParser::_errorfunc = nullptr;
        MlHeapTest::TearDown();
    }
    static std::vector<std::string>& errors() {
        static std::vector<std::string> collected;
        return collected;
    }
    // Joins the messages in the order they came, because one refused text can report more than
    // one.
    static std::string errorText() {
        std::string all;
        for (const std::string& e : errors()) {
            all += e;
        }
        return all;
    }
    static void collect(const char* text) { errors().push_back(text); }

    // The caller owns the returned root and must call DestroyTree on it; null means the text was
    // refused.
    MlHslRoot* parse(const std::string& text) { return parser_.CreateTreeFromText(text.c_str()); }

    MlHslParser parser_;
};

TEST_F(HslParserTest, ValuesKeepTheirTokenText)
{
    // The properties are separated partly by a comma and partly by blanks alone; both forms must
    // parse.
    MlHslRoot* root = parse("v(f = 1.5 i = -3, p = +4 d = . h = 0x10 s = \"a b\"),");
    ASSERT_NE(root, nullptr);
    MlHslTree* v = root->GetChildTree("v", 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetType(), ML_HSL_TREE_TYPE_SYMBOL);
    struct Case {
        const char* name;
        uint32_t type;
        int32_t s32;
        float f32;
        const char* written;
    } cases[] = {
        {"f", ML_HSL_DATA_F32, 1, 1.5f, "1.5"},
        {"i", ML_HSL_DATA_S32, -3, -3.0f, "-3"},
        {"p", ML_HSL_DATA_S32, 4, 4.0f, "+4"},
        {"d", ML_HSL_DATA_F32, 0, 0.0f, "."},
        {"h", ML_HSL_DATA_S32, 0, 0.0f, "0x10"},
        {"s", ML_HSL_DATA_STRING, 0, 0.0f, "\"a b\""},
    };
    // The type comes from the token's form and the number from its leading part: "0x10" counts as
    // an integer but reads as 0, "1.5" reads as 1 when taken as an integer, and a lone "." is a
    // float of 0.
    for (const Case& c : cases) {
        const MlHslData& value = v->GetProperty(c.name);
        EXPECT_EQ(value.GetType(), c.type) << c.name;
        // Checked before the number getters run, while the value still carries this flag from the
        // parse.
        EXPECT_NE(value.GetTypeWord() & ML_HSL_DATA_PENDING, 0u) << c.name;
        EXPECT_EQ(value.GetS32(), c.s32) << c.name;
        EXPECT_FLOAT_EQ(value.GetF32(), c.f32) << c.name;
        EXPECT_STREQ(value.GetDataString().GetText(), c.written) << c.name;
    }
    // The writer gives back the token as it was typed, "1.5" and not "1.500000".
    EXPECT_NE(MlHslParser::WriteTree(root, 0).Find("f = 1.5,", 0), -1);
    root->DestroyTree();
}

TEST_F(HslParserTest, DataItemsAndLoneCommas)
{
    // The comma after "str" ends that item, so the next comma stands alone and makes an item of
    // its own: 1, 2.5, "str", an empty item and name are five children. No comma is needed between
    // 2.5 and "str".
    MlHslRoot* root = parse("1, 2.5 \"str\" , , name,");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetChildSize(), 5);
    struct Case {
        ML_HSL_TREE_TYPE node;
        uint32_t type;
        const char* text;
    } cases[] = {
        {ML_HSL_TREE_TYPE_DATA, ML_HSL_DATA_S32, "1"},
        {ML_HSL_TREE_TYPE_DATA, ML_HSL_DATA_F32, "2.5"},
        {ML_HSL_TREE_TYPE_DATA, ML_HSL_DATA_STRING, "str"},
        {ML_HSL_TREE_TYPE_DATA, ML_HSL_DATA_S32, ""},
        {ML_HSL_TREE_TYPE_SYMBOL, ML_HSL_DATA_STRING, "name"},
    };
    for (int i = 0; i < 5; i++) {
        MlHslTree* child = root->GetChildTree(i);
        EXPECT_EQ(child->GetType(), cases[i].node) << i;
        EXPECT_EQ(child->GetData().GetType(), cases[i].type) << i;
        EXPECT_STREQ(child->GetData().GetText().GetText(), cases[i].text) << i;
    }
    // The item made by the lone comma has the integer type and empty text, and reads as 0.
    EXPECT_EQ(root->GetChildTree(3)->GetData().GetS32(), 0);
    root->DestroyTree();
}

TEST_F(HslParserTest, PropertyListForms)
{
    MlHslRoot* root = parse("a(x = 1 y = 2), b(x = 1, x = 5, y = 2,), c(), d() {},");
    ASSERT_NE(root, nullptr);
    MlHslTree* a = root->GetChildTree("a", 0);
    MlHslTree* b = root->GetChildTree("b", 0);
    EXPECT_EQ(a->GetPropertySize(), 2);
    EXPECT_EQ(a->GetProperty("y").GetS32(), 2);
    // The second x replaces the value of the first and keeps its place, and the trailing comma
    // adds nothing, so b has two properties, not three or four.
    ASSERT_EQ(b->GetPropertySize(), 2);
    EXPECT_STREQ(b->GetPropertyName(0), "x");
    EXPECT_EQ(b->GetProperty(0).GetS32(), 5);
    EXPECT_EQ(root->GetChildTree("c", 0)->GetPropertySize(), 0);
    EXPECT_EQ(root->GetChildTree("d", 0)->GetChildSize(), 0);
    root->DestroyTree();
}

TEST_F(HslParserTest, EmptyOrCommentOnlyTextGivesEmptyRoot)
{
    // A block comment left open simply runs to the end of the text and is not an error.
    for (const char* text : {"", "  \n\t\r\f ", "// only a comment", "/* block */ // line\n", "/* open block"}) {
        MlHslRoot* root = parse(text);
        ASSERT_NE(root, nullptr) << text;
        EXPECT_EQ(root->GetChildSize(), 0) << text;
        EXPECT_STREQ(root->GetName(), "ROOT");
        EXPECT_STREQ(MlHslParser::WriteTree(root, 0).GetText(), "");
        // Even an empty root is allocated and has to be destroyed.
        root->DestroyTree();
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(HslParserTest, ParseWriteParseGivesEqualTrees)
{
    // The Shift-JIS bytes include 83 5C, a character whose second byte equals the ASCII backslash,
    // so a byte-by-byte reading of the string could go wrong. Other entries cover lone commas,
    // comments between tokens, repeated properties and empty strings.
    const char* texts[] = {
        "a,",
        "a { b { c, }, d, },",
        "pad(id = 1, name = \"one\") { key(code = 0x10 gain = 1.5 bias = -3 scale = +4 dot = .), },",
        "s(t = \"\x83\x41\x82\xA0 \x88\x88\x83\x5C\") { \"\x93\xFA\x96\x7B\", },",
        ", , 1, 2.5, \"x\", a, ,",
        "// line comment\n a /* block\n comment */ (x = 1 /* c */, y = 2 // c\n), b,",
        "a(x = 1, x = 2, y = 3,),",
        "node(p = \"\") { \"\", 0, -0.0, },",
        "deep { deeper { deepest(v = 1) { 1, 2, }, }, }, next,",
    };
    for (const char* text : texts) {
        MlHslRoot* first = parse(text);
        ASSERT_NE(first, nullptr) << text;
        // Both comment placements must give text that parses back to the same tree, and writing
        // that second tree must repeat the text exactly.
        for (unsigned placement : {0u, 1u}) {
            MlString written = MlHslParser::WriteTree(first, placement);
            MlHslRoot* second = parse(written.GetText());
            ASSERT_NE(second, nullptr) << written.GetText();
            EXPECT_EQ(mlHslTreeDifference(first, second), "") << text << "\n" << written.GetText();
            EXPECT_STREQ(MlHslParser::WriteTree(second, placement).GetText(), written.GetText());
            second->DestroyTree();
        }
        first->DestroyTree();
    }
    EXPECT_TRUE(errors().empty()) << errorText();
}

// Holds one parsed tree for the writer tests, which change it freely since each test gets a fresh
// one.
class HslWriterTest : public HslParserTest {
protected:
    // X { Y { a(x = 1) } }: the node a stands at depth 2.
    void SetUp() override {
        HslParserTest::SetUp();
        root_ = parse("X { Y { a(x = 1), }, },");
        ASSERT_NE(root_, nullptr);
        // Borrowed from root_ and valid just until TearDown destroys the tree; it must not be
        // destroyed separately.
        a_ = root_->GetChildTree(0)->GetChildTree(0)->GetChildTree(0);
    }
    void TearDown() override {
        // The tree goes before the base TearDown ends the heap fixture it was parsed under.
        root_->DestroyTree();
        HslParserTest::TearDown();
    }
    std::string written(unsigned placement) { return MlHslParser::WriteTree(root_, placement).GetText(); }

    MlHslRoot* root_ = nullptr;
    MlHslTree* a_ = nullptr;
};

TEST_F(HslWriterTest, NodeAtDepthTwoWithOneProperty)
{
    // Each level adds one tab. Properties stand three blanks further in and the closing
    // parenthesis one, and a node without properties gets no parentheses.
    EXPECT_EQ(written(0),
              "X {\n"
              "\tY {\n"
              "\t\ta(\n"
              "\t\t   x = 1,\n"
              "\t\t ),\n"
              "\t},\n"
              "},\n");
    // Written on its own, this inner node gives an empty text; the output above was requested from
    // the root.
    EXPECT_EQ(MlHslParser::WriteTree(a_, 0).GetLength(), 0);
}

TEST_F(HslWriterTest, PropertyCommentPlacement)
{
    // The line feed splits the comment in two, and each part must get its own comment mark, or the
    // second would be parsed as data.
    a_->SetPropertyComment("x", "one\ntwo");
    const std::string above =
        "\t\ta(\n"
        "\t\t   // one\n"
        "\t\t   // two\n"
        "\t\t   x = 1,\n"
        "\t\t ),\n";
    // Continuation lines line up behind the head's width (1) and "  x = 1, " (9).
    const std::string behind = "\t\ta(\n"
                               "\t\t   x = 1, // one\n"
                               "\t\t" + std::string(1 + 9, ' ') + "// two\n"
                               "\t\t ),\n";
    EXPECT_NE(written(0).find(above), std::string::npos) << written(0);
    EXPECT_NE(written(1).find(behind), std::string::npos) << written(1);
    // Placement 7 gives the same layout as 1.
    EXPECT_NE(written(7).find(behind), std::string::npos);
}

TEST_F(HslWriterTest, NodeCommentAndNumbersWithoutText)
{
    // The line feed at the end opens a second, empty comment line, which is the bare mark expected
    // below.
    a_->SetComment(MlString("note\n"));
    // Numbers set from code have no typed token to repeat, so the float is written with six
    // decimals, while the parsed x keeps its "1".
    a_->SetProperty("f", MlHslData(2.0f));
    a_->SetProperty("i", MlHslData(7));
    EXPECT_NE(written(0).find("\t\t// note\n"
                              "\t\t// \n"
                              "\t\ta(\n"
                              "\t\t   x = 1,\n"
                              "\t\t   f = 2.000000,\n"
                              "\t\t   i = 7,\n"),
              std::string::npos)
        << written(0);
}

TEST_F(HslParserTest, WriteTreeOfEmptyRootIsEmpty)
{
    MlHslRoot root;
    EXPECT_TRUE(MlHslParser::WriteTree(&root, 0).IsEmpty());
    // A null tree is accepted and gives an empty text, like a root without children.
    EXPECT_TRUE(MlHslParser::WriteTree(nullptr, 0).IsEmpty());
}

// One refused text with all the messages it must produce, joined in order.
struct ErrorCase {
    const char* name;
    const char* text;
    const char* expected;  // UTF-8; compared after conversion to Shift-JIS
};

const ErrorCase kErrorCases[] = {
    {"symbol with property list at end", "\n\na(x = 1)\n", "(4行目):シンボルの解釈中に不正な文字''がありました。\n"},
    {"bare word as property value", "a(x = abc),", "(1行目):プロパティ'x'のデータが不正です。\n"},
    {"line feed in quoted string", "a(\n  s = \"ab\ncd\"),\n",
     "(2行目):誤ったデータ'ab'が使用されました\n(2行目):プロパティ's'のデータが不正です。\n"},
    {"lone slash", "a,\n/ b,", "(2行目):不正な文字'/'が含まれています。\n(2行目):ツリーの解釈中に不正な文字'/'がありました。\n"},
    {"too many closing braces", "a { b, },\n},", "(2行目):'}'の数が多すぎます。\n"},
    {"brace left open", "a {\n b,\n", "(3行目):'}'が終端していません\n"},
    {"second property list", "a(x = 1)(y = 2),", "(1行目):プロパティリストが多重定義されています。\n"},
    {"property without equals", "a(x 1),", "(1行目):プロパティ'x'が'='で結ばれていません。\n"},
    {"property list with punctuation", "a(= 1),", "(1行目):プロパティの解釈中に不正な文字'='がありました。\n"},
    {"property list with string name", "a(\"x\" = 1),", "(1行目):プロパティの解釈中に不正な文字'x'がありました。\n"},
    {"quote cut at end of text in body", "/* c\n */ \"",
     "(2行目):誤ったデータ''が使用されました\n(2行目):ツリーの書式が不正です\n"},
    {"quote cut at end in property list", "a(x = \"", "(1行目):誤ったデータ''が使用されました\n(1行目):プロパティ'x'のデータが不正です。\n"},
    {"symbol followed by equals", "a = 1", "(1行目):シンボルの解釈中に不正な文字'='がありました。\n"},
    {"symbol followed by invalid character", "a #",
     "(1行目):不正な文字'#'が含まれています。\n(1行目):シンボルの解釈中に不正な文字'#'がありました。\n"},
    {"symbol closing top level", "a }", "(1行目):'}'の数が多すぎます。\n"},
    {"closing parenthesis in body", "// x\n)", "(2行目):ツリーの解釈中に不正な文字')'がありました。\n"},
    {"datum followed by brace", "1 {", "(1行目):ツリーの解釈中に不正な文字'{'がありました。\n"},
    {"tab inside quoted string", "a(s = \"x\ty\"),", "(1行目):誤ったデータ'x'が使用されました\n(1行目):プロパティ's'のデータが不正です。\n"},
};

TEST_F(HslParserTest, SyntaxErrorsReportLineAndMessageAndLeaveNothing)
{
    for (const ErrorCase& c : kErrorCases) {
        errors().clear();
        // Taken before each parse, so that memory kept by a refused text is pinned to its own
        // case.
        auto before = heapStatus();
        EXPECT_EQ(parse(c.text), nullptr) << c.name;
        EXPECT_EQ(errorText(), sjis(c.expected)) << c.name;
        EXPECT_EQ(heapStatus(), before) << c.name;
    }
}

TEST_F(HslParserTest, ErrorsGoToErrorPrintWithoutHook)
{
    // Takes away the hook that SetUp installed; the message must then reach the framework's error
    // print, which the capture records.
    MlHslParser::_errorfunc = nullptr;
    IzPrintCapture capture;
    EXPECT_EQ(parse("a(x = 1)(y = 2),"), nullptr);
    EXPECT_NE(capture.text().find(sjis("(1行目):プロパティリストが多重定義されています。\n")), std::string::npos);
}

TEST_F(HslParserTest, SymbolWithPropertyListIsValidWithComma)
{
    // The counterpart of the first error case: the same text is valid once a comma follows the
    // property list.
    MlHslRoot* root = parse("\n\na(x = 1),\n");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetChildTree("a", 0)->GetProperty("x").GetS32(), 1);
    root->DestroyTree();
}

TEST_F(HslParserTest, NestingDeeperThanLimitIsRefused)
{
    std::string ok;
    std::string too_deep;
    for (int i = 0; i < MlHslParser::MAX_DEPTH; i++) {
        // Each round opens one more level, so ok nests exactly MAX_DEPTH nodes and is the deepest
        // text accepted.
        ok += "a{";
    }
    ok += std::string(MlHslParser::MAX_DEPTH, '}');
    // One more pair around the accepted text passes the limit by a single level.
    too_deep = "a{" + ok + "}";
    MlHslRoot* root = parse(ok);
    ASSERT_NE(root, nullptr) << errorText();
    root->DestroyTree();
    // Taken after the accepted tree is destroyed, so the comparison covers the refused parse
    // alone.
    auto before = heapStatus();
    EXPECT_EQ(parse(too_deep), nullptr);
    EXPECT_EQ(errorText(), sjis("(1行目):ツリーの階層が深すぎます。\n"));
    EXPECT_EQ(heapStatus(), before);
}

// Every prefix of a valid text, each copied to a block of exactly its size,
// either parses or fails with a message; none reads past its end.
TEST_F(HslParserTest, EveryPrefixOfValidTextParsesOrFailsCleanly)
{
    const std::string text =
        "pad(id = 1, name = \"\x83\x41\x82\xA0\") {\n  // comment\n  key(code = 16 gain = 1.5) { 1, \"s\", },\n"
        "  /* block */ other,\n},\n";
    int parsed = 0;
    // Starts with the empty text and ends with the whole one. Some cuts fall inside a two-byte
    // character, a quoted string or a comment.
    for (size_t n = 0; n <= text.size(); n++) {
        std::vector<char> block(text.begin(), text.begin() + n);
        block.push_back('\0');
        // Cleared in each round, so the check below cannot pass on a message from a shorter
        // prefix.
        errors().clear();
        MlHslRoot* root = parser_.CreateTreeFromText(block.data());
        if (root != nullptr) {
            parsed++;
            root->DestroyTree();
        } else {
            EXPECT_FALSE(errors().empty()) << n;
        }
    }
    // The empty prefix and the complete text both parse, so at least two successes are due; fewer
    // would mean the loop saw little but failures.
    EXPECT_GT(parsed, 1);
}

TEST_F(HslParserTest, NullTextIsAnError)
{
    EXPECT_EQ(parser_.CreateTreeFromText(nullptr), nullptr);
    EXPECT_EQ(errorText(), sjis("(1行目):ツリーの書式が不正です\n"));
}

}  // namespace
