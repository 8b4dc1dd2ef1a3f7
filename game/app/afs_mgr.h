// The AFS manager, holder of sound archives that must be loaded whole before
// play (the game gives it none: music and voices are opened by the sound
// manager), and the sound-effect pack number of each data bank.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/iz_base.h"

class IzAfsManager;

enum : int32_t {
    AFS_MGR_SLOT_NUM = 4,
    AFS_MGR_STATE_READY = 3,
};

class CAfsMgr : public IzBase {
public:
    CAfsMgr();
    // Exit, then the object is marked dead.
    ~CAfsMgr() override;

    // Empties the slots, loads the archive of every occupied slot from the
    // cursor to the last (waiting for each while the servers keep running),
    // then sets the ready flag and state 3.
    void Init();
    // Deletes the archive of the last slot, if any.
    void Exit();

    IzAfsManager* GetSlot(int n) const { return n >= 0 && n < AFS_MGR_SLOT_NUM ? m_slot[n] : nullptr; }
    int32_t GetState() const { return m_state; }
    int32_t GetCursor() const { return m_cursor; }

private:
    IzAfsManager* m_slot[AFS_MGR_SLOT_NUM];
    int32_t m_state;
    int32_t m_cursor;
};

static_assert(sizeof(CAfsMgr) == 20 + 4 * 6, "the base, four slots, state and cursor");

extern CAfsMgr* g_AfsMgr;

// Creates and initialises the manager unless one exists.
void AfsMgr_Init();
// Deletes the manager and clears the pointer.
void AfsMgr_Finish();
// Nothing to serve.
void AfsMgr_ServerExecute();

// The sound manager's pack number of a bank carrying a sound-effect pack;
// 0 for every other bank.
int BankNoToPackId(int bank);
