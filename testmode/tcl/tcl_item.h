// The base item of a test page: a caption drawn on one row, with visibility,
// a disabled (grey) state, an alignment and drawing options. Item kinds
// derive from it.
#pragma once

#include "testmode/tcl/tcl_draw.h"
#include "testmode/tcl/tcl_locator.h"

class TCL_MENU;

// Every item text holds at most 63 characters and its terminator.
enum { TCL_TEXT_SIZE = 64 };

class TCL_ITEM {
public:
    explicit TCL_ITEM(const char* caption, unsigned int option = 0);
    virtual ~TCL_ITEM();

    virtual int OnTick(unsigned int flags);
    // Draws the caption on one row; hidden items use no row.
    virtual TCL_LOCATOR OnRender(const TCL_LOCATOR& position);
    virtual const char* GetCaption();
    virtual TCL_TEXT_ALIGN GetCaptionAlign();
    virtual unsigned int GetCaptionOption();
    virtual int GetVisible();
    virtual int GetDisabled();
    virtual int IsCursorAvailable();

    // Keeps at most 63 characters; a null text becomes "(null)".
    void SetCaption(const char* text);
    void SetCaptionAlign(TCL_TEXT_ALIGN align);
    void SetCaptionOption(unsigned int option);
    void SetVisible(int visible);
    void SetDisabled(int disabled);
    TCL_MENU* GetParentMenu() const { return m_parentMenu; }

protected:
    // The text colour: grey while disabled, else white.
    unsigned int _TextColour() { return GetDisabled() ? TCL_COLOR_GREY : TCL_COLOR_WHITE; }
    // Draws text at position through the current drawing object, if any.
    void _Draw(const TCL_LOCATOR& position, const char* text, unsigned int colour, TCL_TEXT_ALIGN align,
               unsigned int option);

    char m_caption[TCL_TEXT_SIZE];

private:
    friend class TCL_MENU;

    TCL_MENU* m_parentMenu;
    TCL_TEXT_ALIGN m_captionAlign;
    int m_visible;
    int m_disabled;
    unsigned int m_captionOption;
};

// Copies text into a 64-character buffer, at most limit characters; a null
// text becomes "(null)".
void tclCopyText(char* out, const char* text, int limit = TCL_TEXT_SIZE - 1);
// "%s%s" of the two texts into a 64-character buffer, cut at 63; a null
// text shows "(null)".
void tclJoinText(char* out, const char* first, const char* second);
