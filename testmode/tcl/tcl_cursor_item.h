// The base of the items that can hold a page's cursor: it acts on decide,
// previous and next while it has the cursor, shows an arrow before its
// caption then, and keeps a changed flag that its page reads on leaving.
#pragma once

#include "testmode/tcl/tcl_item.h"

class TCL_CURSOR_ITEM : public TCL_ITEM {
public:
    explicit TCL_CURSOR_ITEM(const char* caption);

    int OnTick(unsigned int flags) override;
    // "->" and the caption with the cursor, two blanks and the caption without.
    const char* GetCaption() override;
    int IsCursorAvailable() override;

    virtual void OnDecide();
    virtual void OnPrevious();
    virtual void OnNext();
    virtual int GetChanged();
    virtual void SetChanged(int changed);

    int HasCursor() const { return m_hasCursor; }

protected:
    // The cursor item's tick with the given bit as its decide: notes the
    // cursor bit and, holding the cursor, decides or moves it.
    int _CursorTick(unsigned int flags, unsigned int decide);

    int m_hasCursor;
    char m_cursorCaption[TCL_TEXT_SIZE];
    int m_changed;
};
