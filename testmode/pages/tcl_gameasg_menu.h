// The "GAME ASSIGNMENTS" page: difficulty, initial and maximum life,
// advertise sound and, in the export region, the language and the title
// language; written into the operator settings and stored on leaving.
#pragma once
#include <cstdint>

#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_integer_item.h"
#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_string_item.h"
#include "testmode/tcl/tcl_title_item.h"
#include "testmode/tcl/tcl_toggle_item.h"

extern const char* tclTemplateTable_Difficulty[];
extern const char* tclTemplateTable_AdvSnd[];
extern const char* tclTemplateTable_Lang[];
extern const char* tclTemplateTable_TitleLang[];

class TCL_GAMEASG_MENU : public TCL_MENU {
public:
    TCL_GAMEASG_MENU();
    ~TCL_GAMEASG_MENU() override;

    // Keeps INITIAL LIFE within its limit once MAX LIFE has changed.
    int OnTick(unsigned int flags) override;
    // Takes the current settings; LANGUAGE and TITLE only in the export
    // region with JVS.
    void OnEnter() override;
    // Writes the settings bytes (always) and runs the settings writer.
    void OnExit() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;

    enum { MAX_LIFE, INITIAL_LIFE, ADVERTISE_SOUND, DIFFICULTY, LANGUAGE, TITLE_LANGUAGE, VALUE_COUNT };
    uint8_t GetValue(int which) const { return m_values[which]; }

private:
    // INITIAL LIFE's upper limit: the maximum life, at most 5.
    void _LimitInitialLife();
    int _Region2() const { return m_region2; }

    uint8_t m_values[VALUE_COUNT];
    int m_region2;
    TCL_ITEM m_blank;
    TCL_TITLE_ITEM m_title;
    TCL_TOGGLE_ITEM m_difficulty;
    TCL_STRING_ITEM m_lifeHeading;
    TCL_INTEGERLIMIT_ITEM m_initialLife;
    TCL_INTEGERLIMIT_ITEM m_maxLife;
    TCL_TOGGLE_ITEM m_adverSound;
    TCL_TOGGLE_ITEM m_language;
    TCL_TOGGLE_ITEM m_titleLanguage;
    TCL_LINK_ITEM m_exit;
    TCL_GUIDE_ITEM m_guide;
};
