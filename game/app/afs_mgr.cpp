/*
 * Owns the single archive manager and maps data banks to sound-effect packs. Creation publishes
 * the global pointer and then runs Init, which blocks until its loads are done; deletion goes
 * through the destructor to Exit. The bank lookup is a plain table search that needs no manager.
 */
#include "game/app/afs_mgr.h"

#include "game/app/app_server.h"
#include "system/iz_afs_manager.h"

CAfsMgr* g_AfsMgr = nullptr;

namespace {

struct BankPack {
    int32_t bank;
    int32_t pack;
};

// The order follows no formula: bank 177 is pack 12, 178 is pack 28 and 179 is pack 13. Packs
// start at 1, which leaves 0 free to mean no pack.
const BankPack BANK_PACKS[] = {
    {168, 1},  {194, 2},  {195, 3},  {169, 4},  {170, 5},  {171, 6},  {172, 7},  {173, 8},  {174, 9},  {175, 10},
    {176, 11}, {177, 12}, {179, 13}, {180, 14}, {181, 15}, {182, 16}, {183, 17}, {184, 18}, {185, 19}, {186, 20},
    {187, 21}, {188, 22}, {189, 23}, {190, 24}, {191, 25}, {193, 26}, {206, 27}, {178, 28}, {192, 29},
};

}  // namespace

CAfsMgr::CAfsMgr() : m_slot{}, m_state(0), m_cursor(0) {}

CAfsMgr::~CAfsMgr() { Exit(); }

void CAfsMgr::Init() {
    m_state = 0;
    // The cursor starts at index 3, so the loop below covers the last slot only.
    m_cursor = AFS_MGR_SLOT_NUM - 1;
    for (IzAfsManager*& slot : m_slot) {
        slot = nullptr;
    }
    for (int n = m_cursor; n < AFS_MGR_SLOT_NUM; n++) {
        IzAfsManager* archive = m_slot[n];
        if (archive == nullptr) {
            continue;
        }
        archive->Load();
        // Polls until the load completes, running the servers and periodic services on each turn
        // because control doesn't return to the caller meanwhile.
        while (!archive->CheckLoad()) {
            AppExecServers();
            AppCheckPeriodicServices();
        }
    }
    SetStatus(IZ_STATUS_READY);
    m_state = AFS_MGR_STATE_READY;
}

void CAfsMgr::Exit() {
    // A reference, so clearing it empties the slot itself and a later Exit, such as the
    // destructor's, deletes nothing twice.
    IzAfsManager*& last = m_slot[AFS_MGR_SLOT_NUM - 1];
    if (last) {
        delete last;
        last = nullptr;
    }
}

void AfsMgr_Init() {
    if (g_AfsMgr == nullptr) {
        g_AfsMgr = new CAfsMgr();
        g_AfsMgr->Init();
    }
}

void AfsMgr_Finish() {
    delete g_AfsMgr;
    g_AfsMgr = nullptr;
}

void AfsMgr_ServerExecute() {}

int BankNoToPackId(int bank) {
    for (const BankPack& row : BANK_PACKS) {
        if (row.bank == bank) {
            return row.pack;
        }
    }
    return 0;
}
