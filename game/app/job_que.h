// The job queue: every data-bank load and free, signal and memory compaction
// of the game waits here first in, first out. A later opposite request
// cancels a pending load or free of the same bank; the queue advances one
// working job per frame, or runs to its end in a blocking flush.
#pragma once

#include <cstddef>
#include <cstdint>

enum JOB_CATEGORY : int32_t {
    JOB_CATEGORY_DATABANK = 2,
    JOB_CATEGORY_SIGNAL = 3,
    JOB_CATEGORY_COMPACTION = 5,
};

enum JOB_KIND : int32_t {
    JOB_KIND_ENTRY = 1,     // data bank: load; signal: set; compaction: compact
    JOB_KIND_FREE = 2,      // data bank: free one bank
    JOB_KIND_FREE_GROUP = 3,
    JOB_KIND_FREE_ALL = 4,
};

enum : uint32_t {
    JOB_QUE_NODE_NUM = 512,
    JOB_SIGNAL_NUM = 32,
    JOB_KEY_BANK_MASK = 0xFFFF,
    JOB_KEY_BUFFER_FLAG = 1u << 30,
    JOB_KEY_FREE_OPTION_SHIFT = 28,
};

struct JOB_ENTRY_QUE {
    int32_t category;
    int32_t kind;
    int32_t key;
    JOB_ENTRY_QUE* next;
    JOB_ENTRY_QUE* prev;
};

static_assert(sizeof(JOB_ENTRY_QUE) == 20, "a job node is 20 bytes");
static_assert(offsetof(JOB_ENTRY_QUE, kind) == 4 && offsetof(JOB_ENTRY_QUE, key) == 8 &&
                  offsetof(JOB_ENTRY_QUE, next) == 12 && offsetof(JOB_ENTRY_QUE, prev) == 16,
              "job node layout");

// A bank job as the data manager receives it: the node's kind and key.
struct DATABANK_JOB {
    int32_t kind;
    int32_t key;
};

static_assert(sizeof(DATABANK_JOB) == 8, "kind and key");

class CJobQue {
public:
    // Empty queue, every node free.
    void Init();
    // Queues a job, or cancels a pending opposite bank job instead: 1 when
    // the request only cancelled, 0 when queued, -1 when all 512 nodes are
    // pending (printed; nothing is queued or overwritten). The last two
    // arguments are not used.
    int AddJob(JOB_CATEGORY category, JOB_KIND kind, int key, unsigned = 0, unsigned = 0);
    // Unlinks a queued node; 0 for null, else 1.
    int RemoveList(JOB_ENTRY_QUE* node);

    // Jobs not yet finished, the current one included (0 = idle).
    uint32_t GetTaken() const { return m_taken; }
    JOB_ENTRY_QUE* GetHead() const { return m_head; }
    JOB_ENTRY_QUE* GetTail() const { return m_tail; }
    JOB_ENTRY_QUE* GetCurrent() const { return m_current; }

protected:
    // Unlinks and returns a queued node to the free stack.
    void _withdraw(JOB_ENTRY_QUE* node);
    void _release(JOB_ENTRY_QUE* node);

    JOB_ENTRY_QUE m_pool[JOB_QUE_NODE_NUM];
    JOB_ENTRY_QUE* m_free[JOB_QUE_NODE_NUM];
    uint32_t m_taken;
    JOB_ENTRY_QUE* m_head;
    JOB_ENTRY_QUE* m_tail;
    JOB_ENTRY_QUE* m_current;
};

class CJobManager : public CJobQue {
public:
    // The queue's Init, then every signal word 0.
    void Init();

    // Queues a load of the bank; flag: keep its models in GL buffer objects.
    // The second argument is not used.
    int ReqEntryDataBank(int bank, int, unsigned flag);
    // Withdraws every queued load of the bank, then queues its free; a
    // nonzero option (1 to 3) frees regardless of the reference count. A
    // negative bank with option 0 queues nothing.
    int ReqFreeDataBank(int bank, unsigned option);
    // Withdraws the queued loads of the group's banks and queues the free of
    // every loaded bank of the group.
    int ReqFreeAllDataBank(int group);
    // Withdraws every queued load and queues the free of every loaded bank.
    int ReqFreeAllDataBank();

    // Runs jobs until one did work or is still working (its result: 1, or 2
    // while it works) or the queue is empty (0).
    int DoAJob();
    // Runs the queue to its end, keeping the servers and the periodic
    // services running; 0 when the queue was already done, else 1.
    int Flush();

    int32_t GetSignal(int n) const { return n >= 0 && n < int(JOB_SIGNAL_NUM) ? m_signal[n] : 0; }
    void SetSignal(int n, int32_t value) {
        if (n >= 0 && n < int(JOB_SIGNAL_NUM)) {
            m_signal[n] = value;
        }
    }

private:
    void _withdrawLoads(bool (*match)(int bank, int argument), int argument);

    int32_t m_signal[JOB_SIGNAL_NUM];
};

extern CJobManager* g_pJobMgr;

// Replaces any job manager with a new, empty one.
void JobMgr_Init();
// Deletes the job manager and clears the pointer.
void JobMgr_Finish();
