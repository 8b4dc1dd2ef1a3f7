// Fuzz target: any bytes parse or fail cleanly; a parsed tree, written and
// parsed again, gives an equal tree and the same text; the Shift-JIS walks
// of the input agree forwards and backwards.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/toolkit/hsl_test_util.h"
#include "toolkit/hsl/ml_hsl_parser.h"

// Drops the parser's messages, so that malformed inputs do not flood the output.
static void _fuzzIgnoreError(const char*)
{
}

static void _fuzzCheckIterator(const MlString& s)
{
    MlStringIteratorSJIS it;
    std::vector<int> forward;
    for (int more = it.AttachString(&s); more; more = it.GetNext(1)) {
        forward.push_back(it.GetPosition());
    }
    // A walk that ends before the string's length has left bytes unvisited.
    if (it.GetPosition() != s.GetLength()) {
        abort();
    }
    std::vector<int> backward;
    // The forward walk left the iterator at the end, so it is rewound before the backward walk
    // begins.
    it.GetFirst();
    for (int more = it.GetLast(); more; more = it.GetPrev(1)) {
        backward.insert(backward.begin(), it.GetPosition());
        // Position 0 is the first character; stopping here avoids a step before the start.
        if (it.GetPosition() == 0) {
            break;
        }
    }
    if (forward != backward) {
        abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MlHslParser::_errorfunc = _fuzzIgnoreError;
    // The block holds the input and its terminator and nothing more, so a read past the end leaves
    // the allocation. A zero byte inside the input ends the text early.
    char* text = static_cast<char*>(malloc(size + 1));
    memcpy(text, data, size);
    text[size] = '\0';

    MlString raw(text);
    _fuzzCheckIterator(raw);
    // The last two bytes may be halves of characters, so finding nothing is accepted. A hit must
    // be found again by a forward search that starts at the same offset.
    if (raw.GetLength() >= 2) {
        MlString needle = raw.Right(2);
        int found = raw.ReverseFind(needle.GetText());
        if (found >= 0 && raw.Find(needle.GetText(), found) != found) {
            abort();
        }
    }

    MlHslParser parser;
    MlHslRoot* first = parser.CreateTreeFromText(text);
    if (first != nullptr) {
        MlString written = MlHslParser::WriteTree(first, 0);
        MlHslRoot* second = parser.CreateTreeFromText(written.GetText());
        if (second == nullptr || !mlHslTreeDifference(first, second).empty()) {
            abort();
        }
        if (MlHslParser::WriteTree(second, 0) != written) {
            abort();
        }
        // The caller owns both trees; without this they would pile up over the runs.
        second->DestroyTree();
        first->DestroyTree();
    }
    free(text);
    return 0;
}
