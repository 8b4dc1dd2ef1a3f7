// Test helpers for the test menus: a drawing object that records every call
// (with the cell and text the shared text routines give) and a driver that
// runs a menu root frame by frame as the game's test task does.
#pragma once

#include <string>
#include <vector>

#include "testmode/tcl/tcl_draw.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_test.h"

namespace tcltest {

struct DrawCall {
    enum Kind { TEXT_CELL, TEXT_PIXEL, LINE, RECT, RECT_TEXT };
    explicit DrawCall(Kind k) : kind(k) {}
    Kind kind;
    TCL_LOCATOR at;    // the cell asked for (cell forms)
    TCL_LOCATOR cell;  // the cell the alignment gives (text at a cell)
    std::string text;  // as given
    std::string shown; // after the tab treatment (text at a cell), else as given
    unsigned int colour = 0;
    int align = 0;
    unsigned int option = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixel forms (text: x0, y0)
};

// A drawing object of width x height pixels on columns x rows cells that
// records what it is asked to draw. Becomes the current drawing object.
class RecordingDraw : public TCL_DRAW {
public:
    explicit RecordingDraw(int width = 640, int height = 480, int columns = 80, int rows = 30)
    {
        m_width = width;
        m_height = height;
        m_columns = columns;
        m_rows = rows;
    }

    int Init(int vertical) override
    {
        m_vertical = vertical;
        return 0;
    }
    int DrawText(int x, int y, unsigned int colour, const char* text) override
    {
        DrawCall call(DrawCall::TEXT_PIXEL);
        call.text = call.shown = text;
        call.colour = colour;
        call.x0 = x;
        call.y0 = y;
        calls.push_back(call);
        return 0;
    }
    int DrawText(const TCL_LOCATOR& at, const char* text, unsigned int colour, TCL_TEXT_ALIGN align,
                 unsigned int option) override
    {
        DrawCall call(DrawCall::TEXT_CELL);
        std::vector<char> shown(std::string(text).size() + 1);
        GetTextString(shown.data(), text);
        call.at = at;
        call.cell = GetTextLocator(at, shown.data(), align);
        call.text = text;
        call.shown = shown.data();
        call.colour = colour;
        call.align = align;
        call.option = option;
        calls.push_back(call);
        return 0;
    }
    int DrawLine(int x0, int y0, int x1, int y1, unsigned int colour) override
    {
        return _shape(DrawCall::LINE, x0, y0, x1, y1, colour);
    }
    int DrawRectangle(int x0, int y0, int x1, int y1, unsigned int colour) override
    {
        return _shape(DrawCall::RECT, x0, y0, x1, y1, colour);
    }
    int DrawRectangle(const TCL_LOCATOR& at, const char* text, unsigned int colour) override
    {
        DrawCall call(DrawCall::RECT_TEXT);
        call.at = at;
        call.text = call.shown = text;
        call.colour = colour;
        calls.push_back(call);
        return 0;
    }
    int GetCharaSizeX() override { return (m_vertical ? m_height : m_width) / m_columns; }
    int GetCharaSizeY() override { return (m_vertical ? m_width : m_height) / m_rows; }

    // The texts drawn at cells, in order.
    std::vector<DrawCall> cellTexts() const
    {
        std::vector<DrawCall> out;
        for (const DrawCall& c : calls)
            if (c.kind == DrawCall::TEXT_CELL)
                out.push_back(c);
        return out;
    }
    // The first text at a cell whose shown text contains part; null when none.
    const DrawCall* findText(const std::string& part) const
    {
        for (const DrawCall& c : calls)
            if (c.kind == DrawCall::TEXT_CELL && c.shown.find(part) != std::string::npos)
                return &c;
        return nullptr;
    }
    int count(DrawCall::Kind kind) const
    {
        int n = 0;
        for (const DrawCall& c : calls)
            n += c.kind == kind;
        return n;
    }

    std::vector<DrawCall> calls;

private:
    int _shape(DrawCall::Kind kind, int x0, int y0, int x1, int y1, unsigned int colour)
    {
        DrawCall call(kind);
        call.x0 = x0;
        call.y0 = y0;
        call.x1 = x1;
        call.y1 = y1;
        call.colour = colour;
        calls.push_back(call);
        return 0;
    }
};

// Runs a root as the game's test task does: per frame one tick with the raw
// bits, then a render from (28, 2) into a fresh recording.
class PageDriver {
public:
    // One frame; the root's page count after the tick.
    int frame(unsigned int raw = 0)
    {
        draw.calls.clear();
        tick++;
        int count = test.OnTick(raw);
        end = test.OnRender(start);
        return count;
    }
    // n frames with the same raw bits; the count after the last.
    int frames(int n, unsigned int raw = 0)
    {
        int count = test.GetMenuCount();
        for (int i = 0; i < n; i++)
            count = frame(raw);
        return count;
    }
    // A button pressed for one frame and released for one.
    int press(unsigned int raw)
    {
        frame(raw);
        return frame(0);
    }

    RecordingDraw draw;
    TCL_TEST test;
    TCL_LOCATOR start{28, 2};
    TCL_LOCATOR end;
    int tick = 0;  // frames run so far; the frame running is tick
};

}  // namespace tcltest
