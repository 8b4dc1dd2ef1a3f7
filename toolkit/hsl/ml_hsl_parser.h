// Reads HSL text into an HSL tree and writes a tree back as HSL text; syntax
// errors are reported with their line number and the parse gives nothing.
#pragma once

#include "toolkit/hsl/ml_hsl_tree.h"
#include "toolkit/string/ml_string.h"

class MlHslParser {
public:
    // Lexer results besides a punctuation character's own code.
    enum {
        TOKEN_ERROR = -1,
        TOKEN_END = 0,
        TOKEN_SYMBOL = 1001,
        TOKEN_S32 = 2000,
        TOKEN_F32 = 2001,
        TOKEN_STRING = 2002,
    };
    // Deepest nesting of bodies a text may have; deeper texts are refused
    // so that a hostile text cannot exhaust the stack.
    enum { MAX_DEPTH = 256 };

    MlHslParser();

    // The whole text as the children of a new root; null after a syntax
    // error (the errors printed, nothing left allocated).
    MlHslRoot* CreateTreeFromText(const char* text);
    // HSL text of every child of tree at depth 0. A nonzero placement puts
    // property comments behind the property instead of on a line above it.
    static MlString WriteTree(MlHslTree* tree, unsigned int placement);

    static void _initCharTypeTable();
    // Receives each finished error text instead of IzErrorPrint when set.
    static void (*_errorfunc)(const char* text);

    int _getToken(const char** cursor, MlString* token);
    int _getData(const char** cursor, MlString* token);
    void _skipSpace(const char** cursor);
    int _getSymbol(const char** cursor, MlString* token);
    int _parseTree(const char** cursor, MlHslTree* node, int depth);
    int _parseSymbol(const char** cursor, MlHslTree* node, const MlString& name, int depth, int* closes_body);
    int _parseProperty(const char** cursor, MlHslTree* node);
    void _errorPrint(const char* format, ...);
    static void _writeTreeSub(MlString* out, MlHslTree* node, int depth, unsigned int placement);
    static MlString _createComment(const MlString& comment, const MlString& indent);

private:
    int _line;
};
