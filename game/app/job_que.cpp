/*
 * Keeps pending jobs in a doubly linked list over a fixed pool, with a stack of free nodes beside
 * it. The free requests of CJobManager first withdraw queued loads they make pointless, then
 * append through AddJob. DoAJob moves the head out of the list into m_current, carries it out by
 * category and returns its node to the stack; an unfinished bank job stays in m_current for the
 * next call. Flush repeats this until the list and m_current are both empty.
 */
#include "game/app/job_que.h"

#include "game/app/app_garbage.h"
#include "game/app/app_server.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "system/iz_error.h"

CJobManager* g_pJobMgr = nullptr;

namespace {

// Sign-extends the low 16 bits and drops the flags above them: 0x40000052 gives 82, and a stored
// 0xFFFF gives -1.
int _keyBank(int key) { return int16_t(uint16_t(uint32_t(key) & JOB_KEY_BANK_MASK)); }

}  // namespace

void CJobQue::Init() {
    m_taken = 0;
    // Entries from m_taken upward are the free nodes; those below it are stale and get overwritten
    // by _release.
    for (uint32_t i = 0; i < JOB_QUE_NODE_NUM; i++) {
        m_free[i] = &m_pool[i];
    }
    m_head = nullptr;
    m_tail = nullptr;
    m_current = nullptr;
}

int CJobQue::RemoveList(JOB_ENTRY_QUE* node) {
    if (node == nullptr) {
        return 0;
    }
    if (node->prev) {
        node->prev->next = node->next;
    } else if (m_head == node) {
        m_head = node->next;
    }
    if (node->next) {
        node->next->prev = node->prev;
    } else if (m_tail == node) {
        m_tail = node->prev;
    }
    node->next = nullptr;
    node->prev = nullptr;
    return 1;
}

void CJobQue::_release(JOB_ENTRY_QUE* node) {
    if (m_taken > 0) {
        m_free[--m_taken] = node;
    }
}

void CJobQue::_withdraw(JOB_ENTRY_QUE* node) {
    RemoveList(node);
    _release(node);
}

int CJobQue::AddJob(JOB_CATEGORY category, JOB_KIND kind, int key, unsigned, unsigned) {
    if (category == JOB_CATEGORY_SIGNAL) {
        const int signal = _keyBank(key);
        // Every queued signal of the same number goes, whatever its value, so only the newest is
        // delivered, from its new place at the tail.
        for (JOB_ENTRY_QUE* node = m_tail; node;) {
            JOB_ENTRY_QUE* prev = node->prev;
            if (node->category == JOB_CATEGORY_SIGNAL && _keyBank(node->key) == signal) {
                _withdraw(node);
            }
            node = prev;
        }
    } else if (kind == JOB_KIND_FREE || kind == JOB_KIND_ENTRY) {
        const int32_t opposite = kind == JOB_KIND_FREE ? JOB_KIND_ENTRY : JOB_KIND_FREE;
        for (JOB_ENTRY_QUE* node = m_tail; node; node = node->prev) {
            // The whole key has to match, flags included: a queued plain free of bank 82 cancels
            // against a plain load of 82, but not against one with the buffer flag.
            if (node->category == category && node->kind == opposite && node->key == key) {
                _withdraw(node);
                return 1;
            }
        }
    }
    JOB_ENTRY_QUE* node = nullptr;
    while (node == nullptr && m_taken < JOB_QUE_NODE_NUM) {
        node = m_free[m_taken++];
    }
    if (node == nullptr) {
        IzErrorPrint("CJobQue::AddJob: the job queue is full (%u jobs pending); job (%d, %d, 0x%08x) refused.",
                     unsigned(JOB_QUE_NODE_NUM), int(category), int(kind), unsigned(key));
        return -1;
    }
    node->category = category;
    node->kind = kind;
    node->key = key;
    node->next = nullptr;
    node->prev = m_tail;
    if (m_tail) {
        m_tail->next = node;
    } else {
        m_head = node;
    }
    m_tail = node;
    return 0;
}

void CJobManager::Init() {
    CJobQue::Init();
    for (int32_t& word : m_signal) {
        word = 0;
    }
}

void CJobManager::_withdrawLoads(bool (*match)(int bank, int argument), int argument) {
    for (JOB_ENTRY_QUE* node = m_head; node;) {
        // _withdraw clears the node's links, so next is read beforehand. m_current is outside the
        // list, so a load under way is not touched.
        JOB_ENTRY_QUE* next = node->next;
        if (node->category == JOB_CATEGORY_DATABANK && node->kind == JOB_KIND_ENTRY &&
            match(_keyBank(node->key), argument)) {
            _withdraw(node);
        }
        node = next;
    }
}

int CJobManager::ReqEntryDataBank(int bank, int, unsigned flag) {
    const uint32_t key = (uint32_t(bank) & JOB_KEY_BANK_MASK) | (flag ? uint32_t(JOB_KEY_BUFFER_FLAG) : 0u);
    return AddJob(JOB_CATEGORY_DATABANK, JOB_KIND_ENTRY, int(key));
}

int CJobManager::ReqFreeDataBank(int bank, unsigned option) {
    // With the loads gone, AddJob finds no opposite job, so the free is queued rather than
    // cancelled out.
    _withdrawLoads([](int b, int argument) { return b == argument; }, bank);
    if (option != 0) {
        // Bank 82 with option 1 becomes 0x10000052.
        const uint32_t key = (uint32_t(bank) & JOB_KEY_BANK_MASK) | (option & 3) << JOB_KEY_FREE_OPTION_SHIFT;
        return AddJob(JOB_CATEGORY_DATABANK, JOB_KIND_FREE, int(key));
    }
    if (bank >= 0) {
        return AddJob(JOB_CATEGORY_DATABANK, JOB_KIND_FREE, bank);
    }
    return 0;
}

int CJobManager::ReqFreeAllDataBank(int group) {
    _withdrawLoads(
        [](int b, int g) { return DataBankIsValid(b) && DataBankTypeTable[b].group == g; }, group);
    return AddJob(JOB_CATEGORY_DATABANK, JOB_KIND_FREE_GROUP, group);
}

int CJobManager::ReqFreeAllDataBank() {
    _withdrawLoads([](int, int) { return true; }, 0);
    return AddJob(JOB_CATEGORY_DATABANK, JOB_KIND_FREE_ALL, 0);
}

int CJobManager::DoAJob() {
    if (m_current == nullptr && m_head) {
        m_current = m_head;
        RemoveList(m_current);
    }
    int result = 0;
    while (m_current) {
        JOB_ENTRY_QUE* job = m_current;
        switch (job->category) {
        case JOB_CATEGORY_DATABANK: {
            DATABANK_JOB bankJob = {job->kind, job->key};
            const int r = g_pDataMgr ? g_pDataMgr->DoAJob(&bankJob) : 0;
            // A result other than 0 or 1 leaves the job in m_current, and the next call hands it
            // to the data manager again.
            if (r != 0 && r != 1) {
                return r;
            }
            result = r;
            break;
        }
        case JOB_CATEGORY_SIGNAL: {
            int n = _keyBank(job->key);
            if (n < 0 || n >= int(JOB_SIGNAL_NUM)) {
                n = 0;
            }
            // The key's upper half is the value and its lower half the number: 1 << 16 sets word 0
            // to 1. A number out of range lands on word 0.
            m_signal[n] = job->key >> 16;
            result = 1;
            break;
        }
        case JOB_CATEGORY_COMPACTION:
            AppGarbageCollectionOnce(APP_GC_BUDGET_MODE_CHANGE);
            result = 1;
            break;
        default:
            break;
        }
        _release(job);
        // The next job is taken before returning, which puts it out of reach of later withdrawals.
        // After a result of 0 it runs in this same call.
        m_current = m_head;
        if (m_current) {
            RemoveList(m_current);
        }
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int CJobManager::Flush() {
    if (DoAJob() == 0) {
        return 0;
    }
    // The last job sits in m_current with the list already empty, so both are tested.
    while (m_current || m_head) {
        AppExecServers();
        AppCheckPeriodicServices();
        DoAJob();
    }
    return 1;
}

void JobMgr_Init() {
    delete g_pJobMgr;
    g_pJobMgr = new CJobManager();
    g_pJobMgr->CJobQue::Init();
    g_pJobMgr->Init();
}

void JobMgr_Finish() {
    delete g_pJobMgr;
    g_pJobMgr = nullptr;
}
