// The toolkit's byte string: 8-bit text that may hold Shift-JIS double-byte
// characters, over a shared reference-counted value copied only on change.
#pragma once

#include <cstdarg>
#include <cstdint>

// One heap block: the three counters, then capacity bytes of characters.
struct MlStringValue {
    int32_t capacity;   // power of two, at least 16, always above length
    int32_t length;     // bytes of text without the terminating zero
    int32_t reference;  // number of MlString objects sharing the record

    char* GetText() { return reinterpret_cast<char*>(this + 1); }
    const char* GetText() const { return reinterpret_cast<const char*>(this + 1); }
};
static_assert(sizeof(MlStringValue) == 12, "MlStringValue header is three 32-bit words");

class MlString {
public:
    MlString() : _value(nullptr) {}
    MlString(const char* text);
    MlString(const char* text, int length);
    MlString(const MlString& other);
    MlString(MlString&& other) noexcept : _value(other._value) { other._value = nullptr; }
    ~MlString();

    MlString& operator=(const MlString& other);
    MlString& operator=(MlString&& other) noexcept;
    MlString& operator=(const char* text);
    MlString& operator+=(const MlString& other);
    MlString& operator+=(const char* text);
    MlString& operator+=(char c);

    // The text; never null (an empty string reads as an empty text).
    const char* GetText() const { return _value ? _value->GetText() : _NULL_VALUE; }
    operator const char*() const { return GetText(); }
    int GetLength() const { return _value ? _value->length : 0; }
    bool IsEmpty() const { return _value == nullptr || _value->length == 0; }
    // Bytes available in the record (0 for an empty string).
    int GetCapacity() const { return _value ? _value->capacity : 0; }
    // Number of strings sharing the record (0 for an empty string).
    int GetReferenceCount() const { return _value ? _value->reference : 0; }
    bool SharesValueWith(const MlString& other) const { return _value != nullptr && _value == other._value; }
    bool operator==(const MlString& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const MlString& other) const { return !(*this == other); }
    bool operator!=(const char* text) const { return !(*this == text); }

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormatV(const char* format, va_list args);
    void Append(int n, char c);
    void Append(const char* text, int length);
    void Assign(int n, char c);
    void Empty();

    MlString Left(int n) const;
    MlString Right(int n) const;
    // The bytes from `first` on, at most `count` of them (count below 1: none).
    MlString Middle(int first, int count) const;

    int Find(const char* s, int start = 0) const;
    int Find(char c, int start = 0) const;
    int ReverseFind(const char* s) const;
    int ReverseFind(char c) const;

    void MakeUpper();
    void MakeLower();
    void MakeSJIS();

    friend MlString operator+(const char* a, const MlString& b);
    friend MlString operator+(const MlString& a, const char* b);
    friend MlString operator+(const MlString& a, const MlString& b);

    // Record operations shared with the HSL reader and writer.
    static MlStringValue* _createNewValueSub(const char* text, int length, int room);
    static MlStringValue* _createNewValueRaw(int room);
    static MlStringValue* _duplicateValue(MlStringValue* v, int room);
    static MlStringValue* _reserveValue(MlStringValue* v, int room);
    static MlStringValue* _appendValueSub(MlStringValue* v, const char* text, int length);
    // Formats into buffer with room for size - 1 bytes; returns the full
    // formatted length (which may exceed the room), or -1 on a format error.
    static int _formatSub(char* buffer, int size, const char* format, va_list args);
    // Capacity of a record that must hold m bytes of text.
    static int _capacityFor(int m);

private:
    static void _releaseValue(MlStringValue* v);
    static MlStringValue* _formatValue(const char* format, va_list args, MlStringValue* append_to);

    MlStringValue* _value;

    static const char* const _NULL_VALUE;
};
static_assert(sizeof(MlString) == sizeof(void*), "MlString is one pointer");

// Walks a string character by character; the base reads every byte as one
// character.
class MlStringIteratorBase {
public:
    enum { KIND_SINGLE = 0, KIND_DOUBLE = 1, KIND_END = 2 };

    MlStringIteratorBase();
    virtual ~MlStringIteratorBase();

    int AttachString(const MlString* s);
    int GetFirst();
    int GetNext(int n = 1);
    int GetPrev(int n = 1);
    int GetLast();
    void Copy(const MlStringIteratorBase* other);

    int GetPosition() const { return _position; }
    int GetKind() const { return _kind; }
    // Width in bytes of the current character (0 at the end).
    int GetWidth() const { return _kind == KIND_END ? 0 : (_kind == KIND_DOUBLE ? 2 : 1); }
    const char* GetCharacter() const { return _character; }

protected:
    // Reads the character at p into the current character and kind; returns
    // 1 for a character, 0 at the terminating zero.
    virtual int _parse_text(const char* p);
    void _setCharacter(const char* character, int kind);

private:
    int _readCurrent();
    bool _startsDouble(const char* p);

    const MlString* _string;
    int32_t _position;
    char _character[3];
    int32_t _kind;
};

// Shift-JIS: a lead byte 0x81-0x9F or 0xE0-0xFC starts a double-byte
// character. A lead byte directly before the terminating zero has no trail
// byte and reads as a single-byte character.
class MlStringIteratorSJIS : public MlStringIteratorBase {
protected:
    int _parse_text(const char* p) override;
};
