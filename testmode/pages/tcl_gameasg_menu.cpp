/*
 * Edits the game's operator settings through the byte array m_values, to which the page's items
 * are bound. OnEnter loads the array from the configuration, OnTick and OnRender keep the
 * dependent items in step with it, and OnExit writes it back and runs the settings writer. Two
 * rules tie the values together: the initial life may not exceed the maximum life or 5, and the
 * title language can be chosen only while the language is English.
 */
#include "testmode/pages/tcl_gameasg_menu.h"

#include <algorithm>

#include "game/app/config_mgr.h"
#include "game/app/jvs_flags.h"
#include "system/iz_error.h"

// In these tables the position of a text is the value it stands for, so reordering entries changes
// the meaning of stored settings. The null entry marks the end.
const char* tclTemplateTable_Difficulty[] = {" VERY EASY  ", "    EASY    ", "   NORMAL   ", "    HARD    ",
                                             " VERY HARD  ", nullptr};
const char* tclTemplateTable_AdvSnd[] = {"NORMAL", "  3/4 ", "  1/2 ", "  1/4 ", "  OFF ", nullptr};
const char* tclTemplateTable_Lang[] = {"ENGLISH ", "CHINESE ", nullptr};
const char* tclTemplateTable_TitleLang[] = {"JAPANESE ", "ENGLISH ", nullptr};

static const int LIFE_MIN = 1, LIFE_MAX = 9, INITIAL_LIFE_CAP = 5;

// The row of the guide: 27, or 21 on the 1.7708 screen.
static int _tclGuideRow(int normal, int narrow)
{
    return pConfigMgr && pConfigMgr->aspectClass == 4 ? narrow : normal;
}

// The stored maximum life: byte 15 when it is a life count, else the
// region's default. The page edits the stored value itself, so an initial
// life above it is pulled down rather than raising the maximum.
static int _tclStoredLifeMax()
{
    uint8_t v = pConfigMgr->settings->lifeMax;
    // A stored 0 or 12 is outside 1 to 9 and gives the region's default.
    return v >= LIFE_MIN && v <= LIFE_MAX ? v : ConfigDefaultSettings[ConfigMgr_GetRegion()].lifeMax;
}

// The initial values follow the order of the enum: maximum life 9, initial life 1, the rest 0.
// They are what the page shows if there is no configuration manager on entry.
TCL_GAMEASG_MENU::TCL_GAMEASG_MENU()
    : m_values{LIFE_MAX, LIFE_MIN, 0, 0, 0, 0},
      m_region2(0),
      m_blank(""),
      m_title("GAME ASSIGNMENTS"),
      m_difficulty("GAME DIFFICULTY       ", &m_values[DIFFICULTY], tclTemplateTable_Difficulty),
      m_lifeHeading("LIFE SETTING                 ", ""),
      m_initialLife("INITIAL LIFE           %d", &m_values[INITIAL_LIFE], LIFE_MIN, INITIAL_LIFE_CAP),
      m_maxLife("MAX LIFE               %d", &m_values[MAX_LIFE], LIFE_MIN, LIFE_MAX),
      m_adverSound("ADVERTISE SOUND          ", &m_values[ADVERTISE_SOUND], tclTemplateTable_AdvSnd),
      m_language("LANGUAGE                ", &m_values[LANGUAGE], tclTemplateTable_Lang),
      m_titleLanguage("TITLE                   ", &m_values[TITLE_LANGUAGE], tclTemplateTable_TitleLang),
      m_exit("EXIT                           ", nullptr),
      m_guide("SELECT WITH SERVICE BUTTON AND PRESS TEST BUTTON", 0)
{
    AddItem(&m_blank);
    AddItem(&m_title);
    AddItem(&m_difficulty);
    AddItem(&m_lifeHeading);
    AddItem(&m_initialLife);
    AddItem(&m_maxLife);
    AddItem(&m_adverSound);
    AddItem(&m_language);
    AddItem(&m_titleLanguage);
    AddItem(&m_exit);
    AddItem(&m_guide);
    // Both language lines stay hidden until OnEnter has found out the region.
    m_language.SetVisible(0);
    m_titleLanguage.SetVisible(0);
    SetCursor(0);
}

TCL_GAMEASG_MENU::~TCL_GAMEASG_MENU()
{
    IzErrorPrint("TCL_GAMEASG_MENU::~TCL_GAMEASG_MENU()");
}

void TCL_GAMEASG_MENU::_LimitInitialLife()
{
    // A maximum life of 3 limits the initial life to 3; a maximum of 7 limits it to 5.
    m_initialLife.SetValueMax(m_values[MAX_LIFE] > 4 ? INITIAL_LIFE_CAP : m_values[MAX_LIFE]);
}

void TCL_GAMEASG_MENU::OnEnter()
{
    m_region2 = bHaveJvs && ConfigMgr_GetRegion() == CONFIG_REGION_EXPORT;
    // _tclStoredLifeMax reads through pConfigMgr without a check of its own, so it must stay
    // inside this test.
    if (pConfigMgr) {
        m_values[MAX_LIFE] = (uint8_t)_tclStoredLifeMax();
        m_values[INITIAL_LIFE] = (uint8_t)ConfigMgr_GetLifeInitial();
        m_values[ADVERTISE_SOUND] = (uint8_t)pConfigMgr->GetAdverSound();
        m_values[DIFFICULTY] = (uint8_t)pConfigMgr->GetDifficulty();
        if (m_region2) {
            // The store counts languages from 1 and the list from 0: a stored 2 becomes entry 1,
            // CHINESE, and anything lower becomes ENGLISH. OnExit does the reverse.
            m_values[LANGUAGE] = pConfigMgr->GetLanguage() >= 2 ? 1 : 0;
            // The store reads a Chinese title (2) while the language is
            // Chinese; the list offers Japanese and English, and the last
            // entry is what such a value shows, so it is taken as English.
            m_values[TITLE_LANGUAGE] = (uint8_t)std::min(pConfigMgr->GetTitleLanguage(), 1);
        }
    }
    m_language.SetVisible(m_region2);
    m_titleLanguage.SetVisible(m_region2);
    m_titleLanguage.SetDisabled(m_values[LANGUAGE] != 0);
    // Has to follow the loading of MAX LIFE, from which the limit is taken.
    _LimitInitialLife();
}

int TCL_GAMEASG_MENU::OnTick(unsigned int flags)
{
    // Done before the base class runs, so that this tick already works with the new limit.
    if (m_maxLife.GetChanged())
        _LimitInitialLife();
    return TCL_MENU::OnTick(flags);
}

TCL_LOCATOR TCL_GAMEASG_MENU::OnRender(const TCL_LOCATOR& start)
{
    TCL_LOCATOR at = m_title.OnRender(start);
    at.Move(13, 0);
    at = m_difficulty.OnRender(at);
    at = m_lifeHeading.OnRender(at);
    at = m_initialLife.OnRender(at);
    at = m_maxLife.OnRender(at);
    at = m_adverSound.OnRender(at);
    // Repeated on each drawing because LANGUAGE can be switched while the page is open.
    m_titleLanguage.SetDisabled(m_values[LANGUAGE] != 0);
    if (m_region2) {
        at = m_language.OnRender(at);
        if (m_values[LANGUAGE] == 0)
            at = m_titleLanguage.OnRender(at);
    }
    at = m_blank.OnRender(at);
    at = m_blank.OnRender(at);
    at = m_exit.OnRender(at);
    // Only the row is replaced; the column is the one the exit link returned.
    at.y = _tclGuideRow(27, 21);
    return m_guide.OnRender(at);
}

void TCL_GAMEASG_MENU::OnExit()
{
    // The limit is applied once more to the value itself, so the stored pair is consistent
    // whatever the items last did: maximum 3 with initial 5 is saved as 3 and 3.
    int cap = m_values[MAX_LIFE] > 4 ? INITIAL_LIFE_CAP : m_values[MAX_LIFE];
    m_values[INITIAL_LIFE] = (uint8_t)std::min<int>(m_values[INITIAL_LIFE], cap);
    if (pConfigMgr) {
        ConfigSettingsData* s = pConfigMgr->settings;
        s->lifeMax = m_values[MAX_LIFE];
        s->lifeInitial = m_values[INITIAL_LIFE];
        s->adverSound = m_values[ADVERTISE_SOUND];
        s->difficulty = m_values[DIFFICULTY];
        // Outside the export region the two language bytes were never loaded, so the stored ones
        // are left as they are.
        if (m_region2) {
            s->language = m_values[LANGUAGE] == 0 ? 1 : 2;
            s->titleLanguage = m_values[TITLE_LANGUAGE];
        }
        // Marked before the writer runs, and on each exit, whether or not a value was edited.
        pConfigMgr->settingsDirty = 1;
        ConfigMgr_ExecServer();
    }
    IzErrorPrint("SAVE PARAM");
    TCL_MENU::OnExit();
}
