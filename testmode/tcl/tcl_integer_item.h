// A cursor item stepping an 8-bit value from its minimum to its maximum and
// round on decide; its caption carries "%d" where the value shows. The limit
// kind also pulls the value into bounds set later.
#pragma once
#include <cstdint>

#include "testmode/tcl/tcl_cursor_item.h"

class TCL_INTEGER_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_INTEGER_ITEM(const char* caption, uint8_t* value, int minimum, int maximum);

    void OnDecide() override;
    // The cursor caption with each "%d" replaced by the value.
    const char* GetCaption() override;

    // The value, or the minimum without a value.
    virtual int GetValue();
    virtual void SetMaxValue(int maximum);
    virtual void SetMinValue(int minimum);
    // value + 1, or the minimum past the maximum; sets changed.
    virtual void IncrementValue();

protected:
    uint8_t* m_value;
    int m_min;
    int m_max;
    char m_valueCaption[TCL_TEXT_SIZE];
};

class TCL_INTEGERLIMIT_ITEM : public TCL_INTEGER_ITEM {
public:
    TCL_INTEGERLIMIT_ITEM(const char* caption, uint8_t* value, int minimum, int maximum);

    virtual int GetValueMin();
    virtual int GetValueMax();
    // Sets the bound and pulls a value beyond it onto it (setting changed).
    virtual void SetValueMin(int minimum);
    virtual void SetValueMax(int maximum);
};

// Writes format into out (64 characters) with every "%d" (optionally with a
// width, "%2d") replaced by value and "%%" by "%"; other characters, other
// percent signs included, are copied as they are. The caption is never used
// as a printf format.
void tclFormatValue(char* out, const char* format, int value);
