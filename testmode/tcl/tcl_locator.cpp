/*
 * Changes a cell position in place; the operators modify their left operand, so a + b also alters
 * a.
 */
#include "testmode/tcl/tcl_locator.h"

void TCL_LOCATOR::Locate(int column, int row)
{
    x = column;
    y = row;
}

void TCL_LOCATOR::Move(int dx, int dy)
{
    x += dx;
    y += dy;
}

TCL_LOCATOR& TCL_LOCATOR::operator+(const TCL_LOCATOR& other)
{
    x += other.x;
    y += other.y;
    return *this;
}

TCL_LOCATOR& TCL_LOCATOR::operator-(const TCL_LOCATOR& other)
{
    x -= other.x;
    y -= other.y;
    return *this;
}
