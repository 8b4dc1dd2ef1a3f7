// The toolkit's byte string and its Shift-JIS character iterator.
#include "toolkit/string/ml_string.h"

#include <cstdio>
#include <cstring>

#include "system/iz_error.h"
#include "system/iz_heap.h"

const char* const MlString::_NULL_VALUE = "";

static const int ML_STRING_STACK_FORMAT_SIZE = 512;
static const int ML_STRING_HEAP_FORMAT_START = 1024;


int MlString::_capacityFor(int m)
{
    if (m < 16) {
        return 16;
    }
    int capacity = 32;
    while (capacity <= m) {
        capacity <<= 1;
    }
    return capacity;
}

MlStringValue* MlString::_createNewValueRaw(int room)
{
    int capacity = _capacityFor(room);
    MlStringValue* v = static_cast<MlStringValue*>(IzHeapAlloc(sizeof(MlStringValue) + capacity, 0));
    if (v == nullptr) {
        return nullptr;
    }
    v->capacity = capacity;
    v->length = 0;
    v->reference = 1;
    v->GetText()[0] = '\0';
    return v;
}

MlStringValue* MlString::_createNewValueSub(const char* text, int length, int room)
{
    if (length < 0) {
        length = 0;
    }
    MlStringValue* v = _createNewValueRaw(length > room ? length : room);
    if (v == nullptr) {
        return nullptr;
    }
    if (length > 0) {
        memcpy(v->GetText(), text, length);
    }
    v->GetText()[length] = '\0';
    v->length = length;
    return v;
}

void MlString::_releaseValue(MlStringValue* v)
{
    if (v != nullptr && --v->reference <= 0) {
        IzHeapFree(v, 0);
    }
}

// A copy of v's text with room; an empty text gives null unless room is asked
// for, so a caller that will write into the result always gets a record.
static MlStringValue* _mlStringCopyValue(const MlStringValue* v, int room)
{
    if (v->length > 0) {
        return MlString::_createNewValueSub(v->GetText(), v->length, room);
    }
    return room > 0 ? MlString::_createNewValueRaw(room) : nullptr;
}

MlStringValue* MlString::_duplicateValue(MlStringValue* v, int room)
{
    if (v == nullptr) {
        return room > 0 ? _createNewValueRaw(room) : nullptr;
    }
    if (v->reference >= 2) {
        v->reference--;
        return _mlStringCopyValue(v, room);
    }
    if (room >= v->capacity) {
        MlStringValue* grown = _mlStringCopyValue(v, room);
        _releaseValue(v);
        return grown;
    }
    return v;
}

MlStringValue* MlString::_reserveValue(MlStringValue* v, int room)
{
    if (v == nullptr) {
        return _createNewValueRaw(room);
    }
    if (room <= 0 || room < v->capacity) {
        return v;
    }
    MlStringValue* grown = _mlStringCopyValue(v, room);
    _releaseValue(v);
    return grown;
}

MlStringValue* MlString::_appendValueSub(MlStringValue* v, const char* text, int length)
{
    if (length <= 0) {
        return v;
    }
    // The added text may lie in v itself (s += s); find it again in the
    // record that holds the text after v is made unshared or grown.
    int inside = -1;
    if (v != nullptr && text >= v->GetText() && text < v->GetText() + v->length) {
        inside = static_cast<int>(text - v->GetText());
    }
    int old_length = v ? v->length : 0;
    MlStringValue* result = _duplicateValue(v, old_length + length);
    if (result == nullptr) {
        return nullptr;
    }
    const char* source = inside >= 0 ? result->GetText() + inside : text;
    memmove(result->GetText() + old_length, source, length);
    result->length = old_length + length;
    result->GetText()[result->length] = '\0';
    return result;
}

int MlString::_formatSub(char* buffer, int size, const char* format, va_list args)
{
    buffer[size - 1] = '\0';
    return vsnprintf(buffer, size - 1, format, args);
}

// Formats into a stack buffer, or into doubling heap buffers when the text
// is longer than the stack buffer's room; a non-empty result replaces the
// text (append_to null) or is appended to append_to.
MlStringValue* MlString::_formatValue(const char* format, va_list args, MlStringValue* append_to)
{
    char stack_buffer[ML_STRING_STACK_FORMAT_SIZE];
    va_list copy;
    va_copy(copy, args);
    int length = _formatSub(stack_buffer, ML_STRING_STACK_FORMAT_SIZE, format, copy);
    va_end(copy);
    if (length <= 0) {
        return append_to;
    }
    const char* text = stack_buffer;
    char* heap_buffer = nullptr;
    if (length > ML_STRING_STACK_FORMAT_SIZE - 2) {
        int size = ML_STRING_HEAP_FORMAT_START;
        while (size - 2 < length && size <= (1 << 29)) {
            size *= 2;
        }
        if (size - 2 < length) {
            return append_to;
        }
        heap_buffer = static_cast<char*>(IzHeapAlloc(size, 0));
        if (heap_buffer == nullptr) {
            return append_to;
        }
        va_copy(copy, args);
        length = _formatSub(heap_buffer, size, format, copy);
        va_end(copy);
        text = heap_buffer;
        if (length < 0 || length > size - 2) {
            length = 0;
        }
    }
    MlStringValue* result = append_to;
    if (length > 0) {
        result = append_to ? _appendValueSub(append_to, text, length) : _createNewValueSub(text, length, 0);
    }
    if (heap_buffer != nullptr) {
        IzHeapFree(heap_buffer, 0);
    }
    return result;
}

MlString::MlString(const char* text) : _value(nullptr)
{
    if (text != nullptr && text[0] != '\0') {
        _value = _createNewValueSub(text, static_cast<int>(strlen(text)), 0);
    }
}

MlString::MlString(const char* text, int length) : _value(nullptr)
{
    if (text != nullptr && length > 0) {
        _value = _createNewValueSub(text, length, 0);
    }
}

MlString::MlString(const MlString& other) : _value(other._value)
{
    if (_value != nullptr) {
        _value->reference++;
    }
}

MlString::~MlString()
{
    _releaseValue(_value);
}

MlString& MlString::operator=(const MlString& other)
{
    if (other._value != nullptr) {
        other._value->reference++;
    }
    _releaseValue(_value);
    _value = other._value;
    return *this;
}

MlString& MlString::operator=(MlString&& other) noexcept
{
    if (this != &other) {
        _releaseValue(_value);
        _value = other._value;
        other._value = nullptr;
    }
    return *this;
}

MlString& MlString::operator=(const char* text)
{
    MlString copy(text);
    return *this = static_cast<MlString&&>(copy);
}

MlString& MlString::operator+=(const MlString& other)
{
    if (other._value != nullptr && other._value->length > 0) {
        if (_value == nullptr) {
            *this = other;
        } else {
            _value = _appendValueSub(_value, other._value->GetText(), other._value->length);
        }
    }
    return *this;
}

MlString& MlString::operator+=(const char* text)
{
    if (text != nullptr) {
        Append(text, static_cast<int>(strlen(text)));
    }
    return *this;
}

MlString& MlString::operator+=(char c)
{
    Append(1, c);
    return *this;
}

bool MlString::operator==(const MlString& other) const
{
    return GetLength() == other.GetLength() && memcmp(GetText(), other.GetText(), GetLength()) == 0;
}

bool MlString::operator==(const char* text) const
{
    return strcmp(GetText(), text ? text : _NULL_VALUE) == 0;
}

void MlString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void MlString::FormatV(const char* format, va_list args)
{
    // Formatted before the old record goes, so an argument may be this
    // string's own text.
    MlStringValue* formatted = _formatValue(format, args, nullptr);
    _releaseValue(_value);
    _value = formatted;
}

void MlString::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

void MlString::AppendFormatV(const char* format, va_list args)
{
    _value = _formatValue(format, args, _value);
}

void MlString::Append(int n, char c)
{
    if (n < 1) {
        return;
    }
    int old_length = GetLength();
    MlStringValue* v = _duplicateValue(_value, old_length + n);
    if (v == nullptr) {
        return;
    }
    memset(v->GetText() + old_length, static_cast<unsigned char>(c), n);
    v->length = old_length + n;
    v->GetText()[v->length] = '\0';
    _value = v;
}

void MlString::Append(const char* text, int length)
{
    if (text != nullptr && length > 0) {
        _value = _appendValueSub(_value, text, length);
    }
}

void MlString::Assign(int n, char c)
{
    Empty();
    Append(n, c);
}

void MlString::Empty()
{
    _releaseValue(_value);
    _value = nullptr;
}

MlString MlString::Left(int n) const
{
    return Middle(0, n);
}

MlString MlString::Right(int n) const
{
    int length = GetLength();
    return Middle(n < length ? length - n : 0, n);
}

MlString MlString::Middle(int first, int count) const
{
    int length = GetLength();
    if (first < 0) {
        first = 0;
    }
    if (count <= 0 || first >= length) {
        return MlString();
    }
    if (count > length - first) {
        count = length - first;
    }
    if (first == 0 && count == length) {
        return *this;
    }
    return MlString(GetText() + first, count);
}

// Compares the needle with the text at p, never reading past the text's
// terminating zero (the first differing byte ends the comparison).
static bool _mlStringMatchesAt(const char* p, const char* needle)
{
    for (int i = 0; needle[i] != '\0'; i++) {
        if (p[i] != needle[i]) {
            return false;
        }
    }
    return true;
}

int MlString::Find(const char* s, int start) const
{
    if (s == nullptr || IsEmpty()) {
        return -1;
    }
    MlStringIteratorSJIS it;
    for (int more = it.AttachString(this); more; more = it.GetNext(1)) {
        if (it.GetPosition() >= start && _mlStringMatchesAt(GetText() + it.GetPosition(), s)) {
            return it.GetPosition();
        }
    }
    return -1;
}

int MlString::Find(char c, int start) const
{
    if (IsEmpty()) {
        return -1;
    }
    MlStringIteratorSJIS it;
    for (int more = it.AttachString(this); more; more = it.GetNext(1)) {
        if (it.GetPosition() >= start && it.GetCharacter()[0] == c) {
            return it.GetPosition();
        }
    }
    return -1;
}

int MlString::ReverseFind(const char* s) const
{
    if (s == nullptr || IsEmpty()) {
        return -1;
    }
    MlStringIteratorSJIS it;
    it.AttachString(this);
    it.GetLast();
    do {
        if (_mlStringMatchesAt(GetText() + it.GetPosition(), s)) {
            return it.GetPosition();
        }
    } while (it.GetPosition() > 0 && it.GetPrev(1));
    return -1;
}

int MlString::ReverseFind(char c) const
{
    if (IsEmpty()) {
        return -1;
    }
    MlStringIteratorSJIS it;
    it.AttachString(this);
    it.GetLast();
    do {
        if (it.GetCharacter()[0] == c) {
            return it.GetPosition();
        }
    } while (it.GetPosition() > 0 && it.GetPrev(1));
    return -1;
}

// Adds delta to every single-byte character from low to high; double-byte
// characters stay whole.
static void _mlStringShiftCase(MlString* s, char* text, char low, char high, int delta)
{
    MlStringIteratorSJIS it;
    for (int more = it.AttachString(s); more; more = it.GetNext(1)) {
        char c = it.GetCharacter()[0];
        if (it.GetKind() == MlStringIteratorBase::KIND_SINGLE && c >= low && c <= high) {
            text[it.GetPosition()] = static_cast<char>(c + delta);
        }
    }
}

void MlString::MakeUpper()
{
    _value = _duplicateValue(_value, 0);
    if (_value != nullptr) {
        _mlStringShiftCase(this, _value->GetText(), 'a', 'z', -32);
    }
}

void MlString::MakeLower()
{
    _value = _duplicateValue(_value, 0);
    if (_value != nullptr) {
        _mlStringShiftCase(this, _value->GetText(), 'A', 'Z', 32);
    }
}

void MlString::MakeSJIS()
{
    IzErrorPrint("MlString::MakeSJIS() is not support yet...");
}

MlString operator+(const char* a, const MlString& b)
{
    if (a == nullptr || a[0] == '\0') {
        return b;
    }
    int length = static_cast<int>(strlen(a));
    MlString result;
    result._value = MlString::_createNewValueSub(a, length, length + b.GetLength());
    result.Append(b.GetText(), b.GetLength());
    return result;
}

MlString operator+(const MlString& a, const char* b)
{
    MlString result(a);
    result += b;
    return result;
}

MlString operator+(const MlString& a, const MlString& b)
{
    if (a.IsEmpty()) {
        return b;
    }
    MlString result;
    result._value = MlString::_createNewValueSub(a.GetText(), a.GetLength(), a.GetLength() + b.GetLength());
    result.Append(b.GetText(), b.GetLength());
    return result;
}

MlStringIteratorBase::MlStringIteratorBase() : _string(nullptr), _position(0), _character{0, 0, 0}, _kind(KIND_END)
{
}

MlStringIteratorBase::~MlStringIteratorBase()
{
}

int MlStringIteratorBase::_parse_text(const char* p)
{
    char character[3] = {p[0], '\0', '\0'};
    _setCharacter(character, p[0] == '\0' ? KIND_END : KIND_SINGLE);
    return _kind != KIND_END;
}

void MlStringIteratorBase::_setCharacter(const char* character, int kind)
{
    memcpy(_character, character, sizeof(_character));
    _kind = kind;
}

int MlStringIteratorBase::_readCurrent()
{
    if (_string == nullptr) {
        _kind = KIND_END;
        _character[0] = '\0';
        return 0;
    }
    return _parse_text(_string->GetText() + _position);
}

// Whether the character at p (inside the text) is double-byte, without
// disturbing the current character.
bool MlStringIteratorBase::_startsDouble(const char* p)
{
    char saved[3] = {_character[0], _character[1], _character[2]};
    int saved_kind = _kind;
    _parse_text(p);
    bool result = _kind == KIND_DOUBLE;
    memcpy(_character, saved, sizeof(saved));
    _kind = saved_kind;
    return result;
}

int MlStringIteratorBase::AttachString(const MlString* s)
{
    _string = s;
    _position = 0;
    return _readCurrent();
}

int MlStringIteratorBase::GetFirst()
{
    _position = 0;
    return _readCurrent();
}

int MlStringIteratorBase::GetNext(int n)
{
    if (_string == nullptr) {
        return 0;
    }
    // Each step moves by the width of the character it leaves, so every
    // step lands on a character start; the walk stops at the end.
    for (int i = 0; i < n && _kind != KIND_END; i++) {
        _position += GetWidth();
        _readCurrent();
    }
    return _readCurrent();
}

int MlStringIteratorBase::GetPrev(int n)
{
    if (_string == nullptr) {
        return 0;
    }
    const char* text = _string->GetText();
    for (int i = 0; i < n; i++) {
        if (_position <= 0) {
            _position = 0;
            _readCurrent();
            return 0;
        }
        if (_position == 1) {
            _position = 0;
            continue;
        }
        // The bytes before the position that could start a double-byte
        // character pair up from the last byte that cannot; their count
        // tells whether the byte two back starts a character.
        int run = 0;
        for (int p = _position - 2; p >= 0 && _startsDouble(text + p); p--) {
            run++;
        }
        _position -= (run & 1) ? 2 : 1;
    }
    return _readCurrent();
}

int MlStringIteratorBase::GetLast()
{
    if (_string == nullptr) {
        return 0;
    }
    _position = 0;
    if (_readCurrent() == 0) {
        return 0;
    }
    int last = 0;
    while (_kind != KIND_END) {
        last = _position;
        _position += GetWidth();
        _readCurrent();
    }
    _position = last;
    return _readCurrent();
}

void MlStringIteratorBase::Copy(const MlStringIteratorBase* other)
{
    _string = other->_string;
    _position = other->_position;
    memcpy(_character, other->_character, sizeof(_character));
    _kind = other->_kind;
}

int MlStringIteratorSJIS::_parse_text(const char* p)
{
    unsigned char lead = static_cast<unsigned char>(p[0]);
    bool is_lead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (!is_lead || p[1] == '\0') {
        return MlStringIteratorBase::_parse_text(p);
    }
    char character[3] = {p[0], p[1], '\0'};
    _setCharacter(character, KIND_DOUBLE);
    return 1;
}
