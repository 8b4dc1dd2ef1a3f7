// HSL text reader (lexer and grammar) and writer.
#include "toolkit/hsl/ml_hsl_parser.h"

#include <cstdio>
#include <cstring>

#include "system/iz_error.h"

// Messages, in Shift-JIS.
// "(%d行目):%s\n"
static const char ML_HSL_LINE_FORMAT[] = "(%d\215s\226\332):%s\n";
// "ツリーの解釈中に不正な文字'%s'がありました。" (an invalid character while reading a tree)
static const char ML_HSL_TREE_CHAR[] =
    "\203c\203\212\201[\202\314\211\360\216\337\222\206\202\311\225s\220\263\202\310\225\266\216\232'%s'"
    "\202\252\202\240\202\350\202\334\202\265\202\275\201B";
// "ツリーの書式が不正です" (the tree's format is invalid)
static const char ML_HSL_TREE_FORMAT[] = "\203c\203\212\201[\202\314\217\221\216\256\202\252\225s\220\263\202\305\202\267";
// "'}'が終端していません" ('}' is not closed)
static const char ML_HSL_BRACE_OPEN[] = "'}'\202\252\217I\222[\202\265\202\304\202\242\202\334\202\271\202\361";
// "'}'の数が多すぎます。" (too many '}')
static const char ML_HSL_BRACE_MANY[] = "'}'\202\314\220\224\202\252\221\275\202\267\202\254\202\334\202\267\201B";
// "シンボルの解釈中に不正な文字'%s'がありました。" (an invalid character while reading a symbol)
static const char ML_HSL_SYMBOL_CHAR[] =
    "\203V\203\223\203{\203\213\202\314\211\360\216\337\222\206\202\311\225s\220\263\202\310\225\266\216\232'%s'"
    "\202\252\202\240\202\350\202\334\202\265\202\275\201B";
// "シンボルの書式が不正です。" (the symbol's format is invalid)
static const char ML_HSL_SYMBOL_FORMAT[] =
    "\203V\203\223\203{\203\213\202\314\217\221\216\256\202\252\225s\220\263\202\305\202\267\201B";
// "プロパティリストが多重定義されています。" (the property list is defined more than once)
static const char ML_HSL_PROPERTY_LIST_TWICE[] =
    "\203v\203\215\203p\203e\203B\203\212\203X\203g\202\252\221\275\217d\222\350\213`\202\263\202\352\202\304"
    "\202\242\202\334\202\267\201B";
// "プロパティの解釈中に不正な文字'%s'がありました。" (an invalid character while reading a property)
static const char ML_HSL_PROPERTY_CHAR[] =
    "\203v\203\215\203p\203e\203B\202\314\211\360\216\337\222\206\202\311\225s\220\263\202\310\225\266\216\232'%s'"
    "\202\252\202\240\202\350\202\334\202\265\202\275\201B";
// "プロパティの書式が不正です。" (the property's format is invalid)
static const char ML_HSL_PROPERTY_FORMAT[] =
    "\203v\203\215\203p\203e\203B\202\314\217\221\216\256\202\252\225s\220\263\202\305\202\267\201B";
// "プロパティ'%s'が'='で結ばれていません。" (property '%s' is not joined with '=')
static const char ML_HSL_PROPERTY_EQUAL[] =
    "\203v\203\215\203p\203e\203B'%s'\202\252'='\202\305\214\213\202\316\202\352\202\304\202\242\202\334\202\271"
    "\202\361\201B";
// "プロパティ'%s'のデータが不正です。" (the data of property '%s' is invalid)
static const char ML_HSL_PROPERTY_DATA[] =
    "\203v\203\215\203p\203e\203B'%s'\202\314\203f\201[\203^\202\252\225s\220\263\202\305\202\267\201B";
// "不正な文字'%s'が含まれています。" (contains the invalid character '%s')
static const char ML_HSL_CHAR[] =
    "\225s\220\263\202\310\225\266\216\232'%s'\202\252\212\334\202\334\202\352\202\304\202\242\202\334\202\267\201B";
// "誤ったデータ'%s'が使用されました" (wrong data '%s' was used)
static const char ML_HSL_DATA[] =
    "\214\353\202\301\202\275\203f\201[\203^'%s'\202\252\216g\227p\202\263\202\352\202\334\202\265\202\275";
// "ツリーの階層が深すぎます。" (the tree is nested too deeply)
static const char ML_HSL_TOO_DEEP[] = "\203c\203\212\201[\202\314\212K\221w\202\252\220[\202\267\202\254\202\334\202\267\201B";

// The classes are bits because a byte can belong to several: a line feed is both space and control
// (0x30), and the zero byte is both control and punctuation.
enum : unsigned char {
    ML_HSL_CHAR_LETTER = 0x80,
    ML_HSL_CHAR_DIGIT = 0x40,
    ML_HSL_CHAR_SPACE = 0x20,
    ML_HSL_CHAR_CONTROL = 0x10,
    ML_HSL_CHAR_SIGN = 0x08,
    ML_HSL_CHAR_QUOTE = 0x04,
    ML_HSL_CHAR_FUNC = 0x02,
};

static unsigned char _charTypeTable[256];
// Until the table is filled every byte has no class and would be rejected, so CreateTreeFromText
// fills it before it reads anything.
static bool _charTypeTableReady = false;

// Receives the finished message, line number included; while it is null, messages go to
// IzErrorPrint.
void (*MlHslParser::_errorfunc)(const char* text) = nullptr;

static unsigned _charType(char c)
{
    // Where char is signed, a Shift-JIS byte such as 0x83 is negative and would index before the
    // table without the cast.
    return _charTypeTable[static_cast<unsigned char>(c)];
}

// Tells whether a byte can begin a symbol. Digits are left out, so "12" is read as a number and
// "a12" as a symbol.
static bool _isSymbolF(char c)
{
    return (_charType(c) & ML_HSL_CHAR_LETTER) != 0;
}

static bool _isSymbol(char c)
{
    return (_charType(c) & (ML_HSL_CHAR_LETTER | ML_HSL_CHAR_DIGIT)) != 0;
}

// Tells whether a byte can continue an unquoted value. Letters count here, so "0x1F" stays one
// token.
static bool _isData(char c)
{
    return (_charType(c) & (ML_HSL_CHAR_LETTER | ML_HSL_CHAR_DIGIT | ML_HSL_CHAR_SIGN)) != 0;
}

// Tells whether a byte can begin a value. Letters are left out, which is why a text value has to
// be quoted.
static bool _isDataF(char c)
{
    return (_charType(c) & (ML_HSL_CHAR_DIGIT | ML_HSL_CHAR_SIGN | ML_HSL_CHAR_QUOTE)) != 0;
}

static bool _isSpace(char c)
{
    return (_charType(c) & ML_HSL_CHAR_SPACE) != 0;
}

static bool _isCntrl(char c)
{
    return (_charType(c) & ML_HSL_CHAR_CONTROL) != 0;
}

static bool _isFunc(char c)
{
    return (_charType(c) & ML_HSL_CHAR_FUNC) != 0;
}

void MlHslParser::_initCharTypeTable()
{
    if (_charTypeTableReady) {
        return;
    }
    // Bytes from 0x80 up get no class, so Japanese text is accepted inside quotes and comments but
    // is an invalid character elsewhere.
    for (int c = 0; c < 256; c++) {
        unsigned char bits = 0;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            bits |= ML_HSL_CHAR_LETTER;
        }
        if (c >= '0' && c <= '9') {
            bits |= ML_HSL_CHAR_DIGIT;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
            bits |= ML_HSL_CHAR_SPACE;
        }
        if (c <= 0x1F || c == 0x7F) {
            bits |= ML_HSL_CHAR_CONTROL;
        }
        if (c == '+' || c == '-' || c == '.') {
            bits |= ML_HSL_CHAR_SIGN;
        }
        if (c == '"') {
            bits |= ML_HSL_CHAR_QUOTE;
        }
        // The zero byte counts as punctuation so that _getToken can report the end of the text
        // instead of an invalid character.
        if (c == '(' || c == ')' || c == ',' || c == '=' || c == '{' || c == '}' || c == 0) {
            bits |= ML_HSL_CHAR_FUNC;
        }
        _charTypeTable[c] = bits;
    }
    _charTypeTableReady = true;
}

MlHslParser::MlHslParser() : _line(1)
{
}

// Formats in two passes. The first puts the line number and the caller's format into one new
// format, where the caller's %s survives because it was inserted as an argument; the second fills
// in the caller's arguments. A caller's text must therefore be passed as an argument and not as
// the format.
void MlHslParser::_errorPrint(const char* format, ...)
{
    MlString line_format;
    line_format.Format(ML_HSL_LINE_FORMAT, _line, format);
    MlString message;
    va_list args;
    va_start(args, format);
    message.FormatV(line_format.GetText(), args);
    va_end(args);
    if (_errorfunc != nullptr) {
        _errorfunc(message.GetText());
    } else {
        IzErrorPrint("%s", message.GetText());
    }
}

// Moves the cursor past white space and both kinds of comment, in any mix, until something else
// follows. Line feeds are counted here for the error messages; tokens cannot contain one, since a
// control character ends a quoted text.
void MlHslParser::_skipSpace(const char** cursor)
{
    const char* p = *cursor;
    for (;;) {
        if (_isSpace(*p)) {
            if (*p == '\n') {
                _line++;
            }
            p++;
        } else if (p[0] == '/' && p[1] == '/') {
            p += 2;
            while (*p != '\0' && *p != '\n') {
                p++;
            }
            if (*p == '\n') {
                _line++;
                p++;
            }
        } else if (p[0] == '/' && p[1] == '*') {
            p += 2;
            while (*p != '\0' && !(p[0] == '*' && p[1] == '/')) {
                if (*p == '\n') {
                    _line++;
                }
                p++;
            }
            // A block comment without an end runs up to the zero byte; the cursor stays on it, so
            // the next token is the end of the text.
            if (*p != '\0') {
                p += 2;
            }
        } else {
            break;
        }
    }
    *cursor = p;
}

// The caller has already checked the first byte with _isSymbolF; from there on digits are accepted
// too.
int MlHslParser::_getSymbol(const char** cursor, MlString* token)
{
    const char* start = *cursor;
    const char* p = start;
    while (_isSymbol(*p)) {
        p++;
    }
    *token = MlString(start, static_cast<int>(p - start));
    *cursor = p;
    return 1;
}

// Reads a quoted text or a number, along with one comma after it. The token holds the text without
// its quotes, and the result tells its type. There are no escapes: a backslash is an ordinary
// character and the next quote ends the text.
int MlHslParser::_getData(const char** cursor, MlString* token)
{
    const char* p = *cursor;
    int result;
    if (*p == '"') {
        const char* start = ++p;
        while (*p != '"' && !_isCntrl(*p)) {
            p++;
        }
        *token = MlString(start, static_cast<int>(p - start));
        if (*p == '"') {
            p++;
            result = TOKEN_STRING;
        } else {
            // Steps over the control character that broke the text, but not over the zero byte,
            // which would lead past the end.
            if (*p != '\0') {
                p++;
            }
            *cursor = p;
            _errorPrint(ML_HSL_DATA, token->GetText());
            return TOKEN_ERROR;
        }
    } else {
        const char* start = p;
        bool has_point = false;
        while (_isData(*p)) {
            // A point anywhere makes the number a float: "-1.5" becomes TOKEN_F32 and "-15"
            // TOKEN_S32. The digits are not checked or converted here.
            has_point |= *p == '.';
            p++;
        }
        *token = MlString(start, static_cast<int>(p - start));
        result = has_point ? TOKEN_F32 : TOKEN_S32;
    }
    // The separating comma belongs to the value, even after spaces or a comment. Otherwise
    // _parseTree would take it for an empty datum, and _parseProperty would reject it where it
    // expects a name.
    _skipSpace(&p);
    if (*p == ',') {
        p++;
    }
    *cursor = p;
    return result;
}

// Returns the next token's code and leaves its text in token. Punctuation is returned as its own
// byte value, so the parsing methods can switch on '{' or ',' next to the TOKEN_ codes.
int MlHslParser::_getToken(const char** cursor, MlString* token)
{
    _skipSpace(cursor);
    const char* p = *cursor;
    if (_isSymbolF(*p)) {
        _getSymbol(cursor, token);
        return TOKEN_SYMBOL;
    }
    if (_isDataF(*p)) {
        return _getData(cursor, token);
    }
    // Punctuation and the end of the text carry their one byte as text (the
    // end's is the zero byte, so its messages show an empty text).
    *token = MlString(p, 1);
    if (_isFunc(*p)) {
        // The cursor stays on the zero byte, so asking again gives TOKEN_END again rather than
        // reading past the text.
        if (*p == '\0') {
            return TOKEN_END;
        }
        *cursor = p + 1;
        return static_cast<unsigned char>(*p);
    }
    _errorPrint(ML_HSL_CHAR, token->GetText());
    return TOKEN_ERROR;
}

static void _mlHslAddDatum(MlHslTree* node, const MlString& text, uint32_t type)
{
    MlHslTree* child = node->AddChildTree();
    child->SetType(ML_HSL_TREE_TYPE_DATA);
    // The value is stored as read, with the pending flag added to its type; symbol names are
    // stored without that flag.
    child->SetData(MlHslData(text, type | ML_HSL_DATA_PENDING));
}

// Reads the children of a node until its body ends, and returns 0 after reporting an error. Depth
// 0 is the whole text and must end with the zero byte; any deeper body must end with '}'. Either
// ending at the wrong level is an error.
int MlHslParser::_parseTree(const char** cursor, MlHslTree* node, int depth)
{
    // Bounds the recursion through _parseSymbol, so deeply nested input cannot exhaust the stack.
    if (depth > MAX_DEPTH) {
        _errorPrint(ML_HSL_TOO_DEEP);
        return 0;
    }
    MlString token;
    for (;;) {
        int code = _getToken(cursor, &token);
        switch (code) {
        case TOKEN_SYMBOL: {
            int closes_body = 0;
            if (!_parseSymbol(cursor, node, token, depth, &closes_body)) {
                return 0;
            }
            // The symbol's own reading met the '}' of this body. In "a { b }" it is b that reads
            // the brace, so the body of a ends here without waiting for another one.
            if (closes_body) {
                if (depth == 0) {
                    _errorPrint(ML_HSL_BRACE_MANY);
                    return 0;
                }
                return 1;
            }
            break;
        }
        case TOKEN_S32:
        case TOKEN_F32:
        case TOKEN_STRING:
            // The subtraction relies on the token codes for integer, float and string running in
            // the same order as the ML_HSL_DATA_ types, with the integer type at 0.
            _mlHslAddDatum(node, token, static_cast<uint32_t>(code - TOKEN_S32));
            break;
        // A comma that no value or symbol has taken stands for an empty datum: "1,,2" gives three
        // data, since the first comma went with the 1.
        case ',':
            _mlHslAddDatum(node, MlString(), ML_HSL_DATA_S32);
            break;
        case '}':
            if (depth == 0) {
                _errorPrint(ML_HSL_BRACE_MANY);
                return 0;
            }
            return 1;
        case TOKEN_END:
            if (depth == 0) {
                return 1;
            }
            _errorPrint(ML_HSL_BRACE_OPEN);
            return 0;
        default:
            if (token.GetLength() > 0) {
                _errorPrint(ML_HSL_TREE_CHAR, token.GetText());
            } else {
                _errorPrint(ML_HSL_TREE_FORMAT);
            }
            return 0;
        }
    }
}

// Reads what follows a symbol's name: an optional property list, then a body, a comma or the
// enclosing '}'. Anything else is an error, so "a b," fails, and so does a symbol at the very end
// of the text without a comma. The child is added before its parts are read, so a failure leaves a
// partial tree for CreateTreeFromText to destroy.
int MlHslParser::_parseSymbol(const char** cursor, MlHslTree* node, const MlString& name, int depth,
                              int* closes_body)
{
    MlHslTree* child = node->AddChildTree();
    child->SetType(ML_HSL_TREE_TYPE_SYMBOL);
    child->SetData(MlHslData(name, ML_HSL_DATA_STRING));
    bool has_properties = false;
    MlString token;
    for (;;) {
        int code = _getToken(cursor, &token);
        switch (code) {
        case '(':
            if (has_properties) {
                _errorPrint(ML_HSL_PROPERTY_LIST_TWICE);
                return 0;
            }
            if (!_parseProperty(cursor, child)) {
                return 0;
            }
            has_properties = true;
            break;
        case '{':
            if (!_parseTree(cursor, child, depth + 1)) {
                return 0;
            }
            // _parseTree has consumed the '}'. An optional comma after it is taken here, or the
            // parent would add an empty datum for it.
            _skipSpace(cursor);
            if (**cursor == ',') {
                (*cursor)++;
            }
            return 1;
        case ',':
            return 1;
        case '}':
            *closes_body = 1;
            return 1;
        default:
            if (token.GetLength() > 0) {
                _errorPrint(ML_HSL_SYMBOL_CHAR, token.GetText());
            } else {
                _errorPrint(ML_HSL_SYMBOL_FORMAT);
            }
            return 0;
        }
    }
}

// Reads "name = value" pairs up to the ')'; the '(' is already consumed. In "(w = 3, h = 4)" the
// comma goes with the 3 in _getData, so the next token is h. It may also be missing, and an empty
// list is accepted.
int MlHslParser::_parseProperty(const char** cursor, MlHslTree* node)
{
    MlString token;
    for (;;) {
        int code = _getToken(cursor, &token);
        if (code == ')') {
            return 1;
        }
        if (code != TOKEN_SYMBOL) {
            if (token.GetLength() > 0) {
                _errorPrint(ML_HSL_PROPERTY_CHAR, token.GetText());
            } else {
                _errorPrint(ML_HSL_PROPERTY_FORMAT);
            }
            return 0;
        }
        // A copy is needed because token is overwritten by the '=' and the value, while the name
        // still serves the messages and the property.
        MlString name = token;
        if (_getToken(cursor, &token) != '=') {
            _errorPrint(ML_HSL_PROPERTY_EQUAL, name.GetText());
            return 0;
        }
        code = _getToken(cursor, &token);
        if (code != TOKEN_S32 && code != TOKEN_F32 && code != TOKEN_STRING) {
            _errorPrint(ML_HSL_PROPERTY_DATA, name.GetText());
            return 0;
        }
        node->SetProperty(name, MlHslData(token, static_cast<uint32_t>(code - TOKEN_S32) | ML_HSL_DATA_PENDING));
    }
}

// Returns a new root that the caller must release, or null once an error has been reported. An
// empty text is no error: it gives a root without children.
MlHslRoot* MlHslParser::CreateTreeFromText(const char* text)
{
    _initCharTypeTable();
    // A parser can be used again, so the count starts over with each text.
    _line = 1;
    if (text == nullptr) {
        _errorPrint(ML_HSL_TREE_FORMAT);
        return nullptr;
    }
    MlHslRoot* root = new MlHslRoot();
    const char* cursor = text;
    if (!_parseTree(&cursor, root, 0)) {
        // Also releases the children read before the error; root must not be used afterwards.
        root->DestroyTree();
        return nullptr;
    }
    return root;
}

// Turns a comment into "//" lines. The indent is put only after line feeds, because the caller has
// already written the one for the first line, and no line feed follows the last: "a\nb" becomes
// "// a", a line feed, the indent and "// b".
MlString MlHslParser::_createComment(const MlString& comment, const MlString& indent)
{
    MlString lines;
    const char* piece = comment.GetText();
    const char* end = piece + comment.GetLength();
    for (;;) {
        const char* feed = static_cast<const char*>(memchr(piece, '\n', end - piece));
        const char* piece_end = feed ? feed : end;
        lines += "// ";
        lines.Append(piece, static_cast<int>(piece_end - piece));
        if (feed == nullptr) {
            return lines;
        }
        lines += '\n';
        lines += indent;
        piece = feed + 1;
    }
}

// Writes one node and, by recursion, everything below it: comment, name or value, property list,
// then the body one tab deeper.
void MlHslParser::_writeTreeSub(MlString* out, MlHslTree* node, int depth, unsigned int placement)
{
    MlString indent;
    indent.Assign(depth, '\t');
    MlString head = node->GetType() == ML_HSL_TREE_TYPE_DATA ? node->GetData().GetDataString()
                                                             : MlString(node->GetName());
    // As wide as the indent and the name together, so properties line up below the opening
    // parenthesis: "box" at depth 1 gives a tab and three spaces.
    MlString prefix = indent;
    prefix.Append(head.GetLength(), ' ');

    if (!node->GetComment().IsEmpty()) {
        out->AppendFormat("%s%s\n", indent.GetText(), _createComment(node->GetComment(), indent).GetText());
    }
    out->AppendFormat("%s%s", indent.GetText(), head.GetText());

    const MlHslProperty* property = node->GetPropertyList();
    if (property != nullptr) {
        out->AppendFormat("(\n");
        for (; property != nullptr; property = property->next) {
            const char* name = property->name.GetText();
            MlString value = property->value.GetDataString();
            const MlString& comment = property->comment;
            if (comment.IsEmpty()) {
                out->AppendFormat("%s  %s = %s,\n", prefix.GetText(), name, value.GetText());
            } else if (placement == 0) {
                MlString lead = prefix + "  ";
                out->AppendFormat("%s%s\n%s%s = %s,\n", lead.GetText(), _createComment(comment, lead).GetText(),
                                  lead.GetText(), name, value.GetText());
            } else {
                MlString piece;
                piece.Format("  %s = %s, ", name, value.GetText());
                MlString continuation = prefix;
                // Further comment lines start below the first one: "  w = 3, " is nine characters
                // long, so they get nine more spaces than the prefix.
                continuation.Append(piece.GetLength(), ' ');
                out->AppendFormat("%s%s%s\n", prefix.GetText(), piece.GetText(),
                                  _createComment(comment, continuation).GetText());
            }
        }
        out->AppendFormat("%s)", prefix.GetText());
    }

    if (node->GetChildTree(0) != nullptr) {
        out->AppendFormat(" {\n");
        for (MlHslTree* child = node->GetChildTree(0); child != nullptr; child = child->GetNextTree()) {
            _writeTreeSub(out, child, depth + 1, placement);
        }
        out->AppendFormat("%s},\n", indent.GetText());
    } else {
        // The comma is required for reading the text back, as _parseSymbol rejects a symbol that
        // runs straight into the next name or the end.
        out->AppendFormat(",\n");
    }
}

// Writes the children of the given node but not the node itself, matching the nameless root that
// CreateTreeFromText returns. A null tree gives an empty text.
MlString MlHslParser::WriteTree(MlHslTree* tree, unsigned int placement)
{
    MlString out;
    if (tree == nullptr) {
        return out;
    }
    for (MlHslTree* child = tree->GetChildTree(0); child != nullptr; child = child->GetNextTree()) {
        _writeTreeSub(&out, child, 0, placement);
    }
    return out;
}
