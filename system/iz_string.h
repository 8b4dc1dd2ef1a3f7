// String functions on 8-bit text (bytes, Shift-JIS for Japanese) and 16-bit
// text (one unit per character), each under one name for both kinds, with a
// printf-style formatter for 16-bit text and byte-order-mark checks.
// Lengths count characters without the terminator; sizes count bytes with it.
#pragma once

#include <cstdarg>

unsigned int IzStringLen(const char* s);
unsigned int IzStringLen(const unsigned short* s);
unsigned int IzStringSize(const char* s);
unsigned int IzStringSize(const unsigned short* s);

char* IzStringCpy(char* dst, const char* src);
unsigned short* IzStringCpy(unsigned short* dst, const unsigned short* src);
// Copies n units, zero-filling after the source's end; no terminator when
// the source has n or more characters.
char* IzStringNCpy(char* dst, const char* src, unsigned int n);
unsigned short* IzStringNCpy(unsigned short* dst, const unsigned short* src, unsigned int n);
char* IzStringCat(char* dst, const char* src);
unsigned short* IzStringCat(unsigned short* dst, const unsigned short* src);
// Appends at most n characters, then a terminator.
char* IzStringNCat(char* dst, const char* src, unsigned int n);
unsigned short* IzStringNCat(unsigned short* dst, const unsigned short* src, unsigned int n);

// 8-bit: -1, 0 or 1 comparing unsigned bytes. 16-bit: the difference of the
// first differing units as unsigned values, 0 when equal.
int IzStringCmp(const char* a, const char* b);
int IzStringCmp(const unsigned short* a, const unsigned short* b);
int IzStringNCmp(const char* a, const char* b, unsigned int n);
int IzStringNCmp(const unsigned short* a, const unsigned short* b, unsigned int n);
// A-Z compared as a-z; the difference of the first differing folded units.
// In 8-bit text the second byte of a Shift-JIS character is never folded.
int IzStringICmp(const char* a, const char* b);
int IzStringICmp(const unsigned short* a, const unsigned short* b);
int IzStringNICmp(const char* a, const char* b, unsigned int n);
int IzStringNICmp(const unsigned short* a, const unsigned short* b, unsigned int n);

// First / last position holding c (c = 0 finds the terminator), or null.
char* IzStringChr(const char* s, int c);
unsigned short* IzStringChr(const unsigned short* s, unsigned short c);
char* IzStringRChr(const char* s, int c);
unsigned short* IzStringRChr(const unsigned short* s, unsigned short c);
// First occurrence of pattern; 16-bit: null for an empty s or pattern.
char* IzStringStr(const char* s, const char* pattern);
unsigned short* IzStringStr(const unsigned short* s, const unsigned short* pattern);
// Count of leading characters in / not in set.
unsigned int IzStringSpn(const char* s, const char* set);
unsigned int IzStringSpn(const unsigned short* s, const unsigned short* set);
unsigned int IzStringCSpn(const char* s, const char* set);
unsigned int IzStringCSpn(const unsigned short* s, const unsigned short* set);
// First character not in set; null when s is empty or all of set.
char* IzStringSpnp(const char* s, const char* set);
unsigned short* IzStringSpnp(const unsigned short* s, const unsigned short* set);
// First character in set, or null.
char* IzStringPBrk(const char* s, const char* set);
unsigned short* IzStringPBrk(const unsigned short* s, const unsigned short* set);
// Tokenizer: a non-null s starts a new text. One tokenization at a time.
char* IzStringTok(char* s, const char* delimiters);
unsigned short* IzStringTok(unsigned short* s, const unsigned short* delimiters);

// In place: a-z to A-Z / A-Z to a-z, reversing, filling. 8-bit text keeps
// Shift-JIS double-byte characters whole (never folded, reversed as pairs).
char* IzStringUpr(char* s);
unsigned short* IzStringUpr(unsigned short* s);
char* IzStringLwr(char* s);
unsigned short* IzStringLwr(unsigned short* s);
char* IzStringRev(char* s);
unsigned short* IzStringRev(unsigned short* s);
char* IzStringSet(char* s, int c);
unsigned short* IzStringSet(unsigned short* s, unsigned short c);
// The first n characters become c, never past the string's end.
char* IzStringNSet(char* s, int c, unsigned int n);
unsigned short* IzStringNSet(unsigned short* s, unsigned short c, unsigned int n);

// 8-bit: vsnprintf. 16-bit: the framework's formatter (d i u o x X p c s f e
// E g G n, flags " #+-0", width, precision, h and l); writes at most size - 1
// characters and a terminator and returns the characters written. Both
// return 0 when the buffer, the size or the format is missing.
int IzStringFormat(char* buffer, unsigned int size, const char* format, ...);
int IzStringFormat(unsigned short* buffer, unsigned int size, const unsigned short* format, ...);
int IzStringFormatV(char* buffer, unsigned int size, const char* format, va_list args);
int IzStringFormatV(unsigned short* buffer, unsigned int size, const unsigned short* format,
                    va_list args);

// Normalises |*value| (after adding 0.5 x 10^-digits when -309 <= digits <=
// 308) into [1, 10) and returns its decimal exponent; *sign is -1 for a
// negative value, else 1. Zero stays zero with exponent 0.
int _floatp10(double* value, int* sign, int digits);

// Byte-order marks: 2 (bytes to skip) / 1 (16-bit text) when size >= 2 and
// the first 16-bit unit is 0xFEFF or 0xFFFE, else 0. The endian check
// always returns -1.
int IzStringSkipBOM(const void* data, unsigned int size);
int IzStringCheckSJIS_UTF(const void* data, unsigned int size);
int IzStringCheckUTFEndian(const void* data, unsigned int size);
