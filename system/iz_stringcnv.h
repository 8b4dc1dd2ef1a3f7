// Conversions on 16-bit text: integers and floats to text and back, new-line
// conversion (8-bit and 16-bit text) and backslash escape sequences.
#pragma once

// Target of a new-line conversion.
enum IZ_STRING_TRAIT_RETURN_CODE {
    IZ_STRING_TRAIT_RETURN_CODE_CR = 0,    // carriage return (13)
    IZ_STRING_TRAIT_RETURN_CODE_LF = 1,    // line feed (10)
    IZ_STRING_TRAIT_RETURN_CODE_CRLF = 2,  // carriage return then line feed
    IZ_STRING_TRAIT_RETURN_CODE_MAX = 3,   // this and above are rejected
};

// Slots of the new-line counts filled by IzStringCnvNewLineCount.
enum {
    IZ_STRING_NEWLINE_COUNT_CR = 0,    // lone carriage returns
    IZ_STRING_NEWLINE_COUNT_LF = 1,    // lone line feeds
    IZ_STRING_NEWLINE_COUNT_CRLF = 2,  // carriage-return / line-feed pairs
    IZ_STRING_NEWLINE_COUNT_ALL = 3,   // all new lines, pairs counted once
    IZ_STRING_NEWLINE_COUNT_NUM = 4,
};

// Digits 0-9 then a-z, most significant first, terminated. Null for a null
// out or a base outside 2-36. out must hold 33 units.
unsigned short* IzStringCnvUtoa(unsigned int value, unsigned short* out, short base);
// As IzStringCnvUtoa; base 10 writes "-" before a negative value's digits,
// other bases write the value's bits as unsigned.
unsigned short* IzStringCnvItoa(int value, unsigned short* out, short base);

// Leading white space, an optional sign, then digits below base (letters are
// 10-35) for at most n units (white space not counted). 0 for a null s,
// n = 0 or a base outside 2-36. Overflow wraps around.
int IzStringCnvAtoiN(const unsigned short* s, unsigned int n, short base);
int IzStringCnvAtoi(const unsigned short* s, short base);

// Decimal text with optional fraction; an exponent ("e" or "E") is only read
// after a decimal point, so "1e5" reads as 1.
float IzStringCnvAtofN(const unsigned short* s, unsigned int n);
float IzStringCnvAtof(const unsigned short* s);

// Writes value in at most maxChars characters plus a terminator (digits are
// truncated, trailing fraction zeros removed except one after the point).
// Null when maxChars is 0 or out is null.
unsigned short* IzStringCnvFtoa(float value, unsigned short maxChars, unsigned short* out);

// New lines: the units at positions 0 to length are examined, stopping early
// at a terminator. counts receives IZ_STRING_NEWLINE_COUNT_NUM values.
void IzStringCnvNewLineCount(unsigned int* counts, const char* s, unsigned int length);
void IzStringCnvNewLineCount(unsigned int* counts, const unsigned short* s, unsigned int length);
// Bytes that IzStringCnvNewLineConvert will write; 0 for a null s, length 0
// or a code of 3 and above.
unsigned int IzStringCnvNewLineGetSize(int code, const char* s, unsigned int length);
unsigned int IzStringCnvNewLineGetSize(int code, const unsigned short* s, unsigned int length);
// Copies length + 1 units (the terminator included) to dst with every new
// line replaced by the code's form; returns the bytes written, 0 for null
// arguments, length 0 or a code of 3 and above.
unsigned int IzStringCnvNewLineConvert(char* dst, int code, const char* s, unsigned int length);
unsigned int IzStringCnvNewLineConvert(unsigned short* dst, int code, const unsigned short* s,
                                       unsigned int length);

// Copies s to dst (null dst only counts) turning backslash escapes (a b f n r
// t v " ' \) into their characters, for at most length units or up to the
// terminator. An unknown escape or a trailing backslash sets *errorAt to the
// offending unit and stops (without errorAt an unknown escape is dropped);
// *errorAt is null when all went well. dst is always terminated; returns the
// characters written, terminator not counted.
unsigned int IzStringCnvEscSeq(unsigned short* dst, const unsigned short* s, unsigned int length,
                               const unsigned short** errorAt);
unsigned int IzStringCnvEscSeq(unsigned short* dst, const unsigned short* s,
                               const unsigned short** errorAt);
