// Picture user-data tags: finds the "<SUDPS_>" record in a picture's user
// data and reads its fields (field division, colour adjustment, scan, display).
#pragma once
#include <cstdint>

enum { SUD_DAT_SIZE = 35 };

// Field division (0 "A", 1 "D"), colour adjustment (0 "N", 1 "C"), scan (0 "P", 1 "I").
struct SudFmtType {
    int32_t div_field;
    int32_t ccs;
    int32_t interlace;
};

void SUD_Init(void);
int32_t SUD_Finish(void);
const char* sud_GetVersionStr(void);

// The last record within data[0, length): its address and size 35, or null and 0.
void SUD_SearchSudDat(const char* data, int32_t length, const char** rec, int32_t* size);
int32_t SUD_GetSudDatSize(const char* rec);

// Readers take the record and the size found; a null record, a negative size or
// a record shorter than the field gives 0.
int32_t SUD_AnalyFormatVersion(const char* rec, int32_t size);
int32_t SUD_AnalyTypeDivField(const char* rec, int32_t size);
int32_t SUD_AnalyTypeCcs(const char* rec, int32_t size);
int32_t SUD_AnalyTypeInterlace(const char* rec, int32_t size);
int32_t SUD_AnalyTypeSozai(const char* rec, int32_t size);
int32_t SUD_AnalyTypeCoordinate(const char* rec, int32_t size);
int32_t SUD_AnalyTypeDispLux(const char* rec, int32_t size);
int32_t SUD_AnalyTypeDispLuy(const char* rec, int32_t size);
int32_t SUD_AnalyTypeDispW(const char* rec, int32_t size);
int32_t SUD_AnalyTypeDispH(const char* rec, int32_t size);
// Three hexadecimal digits at offset; 0 when any is not a digit.
int32_t SUD_GetValFromHexStr3(const char* rec, int32_t size, int32_t offset);

// Writes a version-02 record up to the scan letter, a line feed and a zero
// (23 bytes); returns 0, or -1 when the buffer is too small.
int32_t SUD_MakePicUsrDat(char* buf, int32_t size, const SudFmtType* type);
void SUD_SetFmtTypeToBuf(char* buf, const SudFmtType* type);
