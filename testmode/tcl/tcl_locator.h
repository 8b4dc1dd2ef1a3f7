// A character-cell position of the test menus: column and row.
#pragma once
#include <cstdint>

class TCL_LOCATOR {
public:
    TCL_LOCATOR() : x(0), y(0) {}
    TCL_LOCATOR(int column, int row) : x(column), y(row) {}
    TCL_LOCATOR(const TCL_LOCATOR& other) = default;
    TCL_LOCATOR& operator=(const TCL_LOCATOR& other) = default;

    void Locate(int column, int row);
    void Move(int dx, int dy);
    // Both change this locator in place and return it.
    TCL_LOCATOR& operator+(const TCL_LOCATOR& other);
    TCL_LOCATOR& operator-(const TCL_LOCATOR& other);

    int32_t x;
    int32_t y;
};
static_assert(sizeof(TCL_LOCATOR) == 8, "two words");
