// Task tree: construction and linking, the phase walks, the clean-ups and the searches.
#include "toolkit/task/ml_task.h"

#include "system/iz_error.h"

static_assert(sizeof(MlTask) == 48, "MlTask is IzBase and seven 32-bit fields");
static_assert(sizeof(MlTaskSystem) == 36, "MlTaskSystem is IzBase and four 32-bit fields");

// One of the Pre, Main and Post phases: its operations and its skip bits.
struct MlTaskPhase {
    void (MlTask::*operation)();
    void (MlTask::*out)();
    uint32_t skipOwn;
    uint32_t skipChildren;
};

static const MlTaskPhase kPhasePre = {&MlTask::Pre, &MlTask::PreOut, ML_TASK_FLAG_PRE_SKIP_OWN,
                                      ML_TASK_FLAG_PRE_SKIP_CHILDREN};
static const MlTaskPhase kPhaseMain = {&MlTask::Main, &MlTask::MainOut, ML_TASK_FLAG_MAIN_SKIP_OWN,
                                       ML_TASK_FLAG_MAIN_SKIP_CHILDREN};
static const MlTaskPhase kPhasePost = {&MlTask::Post, &MlTask::PostOut, ML_TASK_FLAG_POST_SKIP_OWN,
                                       ML_TASK_FLAG_POST_SKIP_CHILDREN};

unsigned int MlTask::_mt_task_number = 0;

MlTask::MlTask(MlTask* parent)
    : m_number(0), m_flags(0), m_child(nullptr), m_next(nullptr), m_prev(nullptr), m_parent(parent),
      m_system(nullptr) {
    SetTypeTag(ML_TASK_TYPE_TAG);
    if (!parent) {
        _fail("task parent must not be 0.\n");
        return;
    }
    // A parent whose own construction failed has no tree to join.
    if (!parent->m_system) {
        m_parent = nullptr;
        _fail("task system must not be 0.\n");
        return;
    }
    _link(parent->m_system);
}

MlTask::MlTask(MlTaskSystem* system)
    : m_number(0), m_flags(0), m_child(nullptr), m_next(nullptr), m_prev(nullptr), m_parent(nullptr),
      m_system(nullptr) {
    SetTypeTag(ML_TASK_TYPE_TAG);
    if (!system) {
        _fail("task system must not be 0.\n");
        return;
    }
    _link(system);
}

// A task that failed to construct stays out of every list and without a
// system; every phase bit is set so that nothing would run it.
void MlTask::_fail(const char* message) {
    IzErrorPrint("%s", message);
    m_flags = ML_TASK_FLAGS_CONSTRUCT_FAILED;
}

void MlTask::_link(MlTaskSystem* system) {
    m_system = system;
    m_number = static_cast<unsigned int>(++system->m_counter);
    MlTask** head = m_parent ? &m_parent->m_child : &system->m_root;
    if (!*head) {
        m_prev = m_parent;
        *head = this;
        return;
    }
    MlTask* last = *head;
    while (last->m_next) last = last->m_next;
    last->m_next = this;
    m_prev = last;
}

// Constant-time removal through the previous link. A task without a system
// never joined a list, so there is nothing to undo.
void MlTask::_unlink() {
    if (!m_system) return;
    if (!m_prev) {
        if (m_system->m_root == this) m_system->m_root = m_next;
    } else if (m_prev->m_child == this) {
        m_prev->m_child = m_next;
    } else {
        m_prev->m_next = m_next;
    }
    if (m_next) m_next->m_prev = m_prev;
    m_prev = nullptr;
    m_next = nullptr;
    m_system = nullptr;
}

MlTask::~MlTask() {
    if (!(m_flags & ML_TASK_FLAG_DELETING)) {
        // Each deleted child unlinks itself, so the head moves on; a child
        // that a Kill appends on the way is deleted too.
        while (m_child) {
            MlTask* child = m_child;
            if (!(child->m_flags & ML_TASK_FLAG_KILLED)) child->Kill();
            delete child;
        }
        _unlink();
    }
    m_child = nullptr;
}

void MlTask::Kill() { m_flags |= ML_TASK_FLAG_KILLED; }

void MlTask::KillFamily() {
    for (MlTask* child = m_child; child;) {
        MlTask* next = child->m_next;
        child->KillFamily();
        child->Kill();
        child = next;
    }
}

void MlTask::KillChild() {
    for (MlTask* child = m_child; child;) {
        MlTask* next = child->m_next;
        child->Kill();
        child = next;
    }
}

unsigned int MlTask::GetTaskNumber() { return _mt_task_number; }

// Visits a sibling list in one of the Pre, Main and Post phases. The next
// sibling is read only after the task's operations, so a task appended to
// the list meanwhile runs in the same pass.
void MlTask::_visitList(MlTask* head, const MlTaskPhase& phase) {
    for (MlTask* task = head; task; task = task->m_next) {
        task->m_system->m_visits++;
        const uint32_t flags = task->m_flags;
        if (flags & ML_TASK_FLAG_KILLED) continue;
        const uint32_t stopChildren = ML_TASK_FLAG_KILLED | phase.skipChildren;
        if (!(flags & phase.skipOwn)) {
            (task->*phase.operation)();
            if (task->m_child && !(task->m_flags & stopChildren)) _visitList(task->m_child, phase);
            if (!(task->m_flags & ML_TASK_FLAG_KILLED)) (task->*phase.out)();
        } else if (task->m_child && !(flags & stopChildren)) {
            _visitList(task->m_child, phase);
        }
    }
}

// Runs one draw operation with the mask's bits set; the draw marker bit is
// put back as it was, other changes stay.
void MlTask::_drawWrapped(void (MlTask::*operation)(), uint32_t mask) {
    const uint32_t marker = m_flags & ML_TASK_FLAG_DRAW_MARKER;
    m_flags = (m_flags & ~ML_TASK_FLAG_DRAW_MARKER) | mask;
    (this->*operation)();
    m_flags = (m_flags & ~ML_TASK_FLAG_DRAW_MARKER) | marker;
}

void MlTask::_drawList(MlTask* head, uint32_t mask) {
    const uint32_t stopChildren = ML_TASK_FLAG_KILLED | ML_TASK_FLAG_DRAW_SKIP_CHILDREN;
    for (MlTask* task = head; task; task = task->m_next) {
        task->m_system->m_visits++;
        const uint32_t flags = task->m_flags;
        if (flags & ML_TASK_FLAG_KILLED) continue;
        if (!(flags & mask)) {
            task->_drawWrapped(&MlTask::Draw, mask);
            if (task->m_child && !(task->m_flags & stopChildren)) _drawList(task->m_child, mask);
            if (!(task->m_flags & ML_TASK_FLAG_KILLED)) task->_drawWrapped(&MlTask::DrawOut, mask);
        } else if (task->m_child && !(flags & stopChildren)) {
            _drawList(task->m_child, mask);
        }
    }
}

void MlTask::DrawEntryOne(unsigned int mask) {
    if (m_system) m_system->m_visits++;
    if (m_flags & ML_TASK_FLAG_KILLED) return;
    const bool drawn = !(m_flags & mask);
    if (drawn) _drawWrapped(&MlTask::Draw, mask);
    if (m_child && !(m_flags & (ML_TASK_FLAG_KILLED | ML_TASK_FLAG_DRAW_SKIP_CHILDREN))) {
        _drawList(m_child, mask);
    }
    if (drawn && !(m_flags & ML_TASK_FLAG_KILLED)) DrawOut();
}

int MlTask::_queryDestroyChild() {
    if (!QueryDestroy()) return 0;
    for (MlTask* child = m_child; child; child = child->m_next) {
        if (!child->_queryDestroyChild()) return 0;
    }
    return 1;
}

// Clean-up with asking over a sibling list: a killed task goes with its whole
// subtree once it and every task below it agree; killed tasks below it are
// not visited on their own.
void MlTask::_cleanUpList(MlTask* head) {
    for (MlTask* task = head; task;) {
        task->m_system->m_visits++;
        if (!(task->m_flags & ML_TASK_FLAG_KILLED)) {
            if (task->m_child) _cleanUpList(task->m_child);
            task = task->m_next;
            continue;
        }
        MlTask* next = task->m_next;
        if (task->_queryDestroyChild()) {
            if (!(task->m_flags & ML_TASK_FLAG_KILLED)) task->Kill();
            delete task;
        }
        task = next;
    }
}

void MlTask::CleanUpEntry2() {
    m_system->m_visits++;
    if (m_flags & ML_TASK_FLAG_KILLED) {
        Delete();
        return;
    }
    for (MlTask* child = m_child; child;) {
        MlTask* next = child->m_next;
        child->CleanUpEntry2();
        child = next;
    }
}

// Bottom-up deletion: Kill runs from the top down, the deletions from the
// deepest task up, and no QueryDestroy is asked.
void MlTask::Delete() {
    while (m_child) {
        MlTask* child = m_child;
        if (!(child->m_flags & ML_TASK_FLAG_KILLED)) child->Kill();
        child->Delete();
    }
    _unlink();
    m_flags |= ML_TASK_FLAG_DELETING;
    delete this;
}

// Depth first, a task before its children; a killed task with the number
// ends its branch with null unless killed tasks count.
MlTask* MlTask::_findSub(unsigned int number, bool killedToo) {
    if (m_number == number) return (killedToo || !(m_flags & ML_TASK_FLAG_KILLED)) ? this : nullptr;
    for (MlTask* child = m_child; child; child = child->m_next) {
        if (MlTask* found = child->_findSub(number, killedToo)) return found;
    }
    return nullptr;
}

MlTask* MlTask::_find(unsigned int number, MlTask* start, bool killedToo) {
    if (start) return start->_findSub(number, killedToo);
    if (!m_system) return nullptr;
    for (MlTask* root = m_system->m_root; root; root = root->m_next) {
        if (MlTask* found = root->_findSub(number, killedToo)) return found;
    }
    return nullptr;
}

MlTask* MlTask::Search(unsigned int number, MlTask* start) { return _find(number, start, false); }

MlTask* MlTask::CheckExist(unsigned int number, MlTask* start) { return _find(number, start, true); }

MlTaskSystem::MlTaskSystem() : m_counter(0), m_root(nullptr), m_visits(0), m_phase(ML_TASK_PHASE_NONE) {}

MlTaskSystem::~MlTaskSystem() {
    while (m_root) {
        MlTask* root = m_root;
        if (!(root->m_flags & ML_TASK_FLAG_KILLED)) root->Kill();
        delete root;
    }
}

void MlTaskSystem::_runPhase(int32_t number, const MlTaskPhase& phase) {
    if (!m_root) return;
    m_visits = 0;
    m_phase = number;
    MlTask::_visitList(m_root, phase);
    m_phase = ML_TASK_PHASE_NONE;
}

void MlTaskSystem::ExecPre() { _runPhase(ML_TASK_PHASE_PRE, kPhasePre); }
void MlTaskSystem::ExecMain() { _runPhase(ML_TASK_PHASE_MAIN, kPhaseMain); }
void MlTaskSystem::ExecPost() { _runPhase(ML_TASK_PHASE_POST, kPhasePost); }

void MlTaskSystem::ExecDraw() {
    if (!m_root) return;
    m_visits = 0;
    m_phase = ML_TASK_PHASE_DRAW;
    MlTask::_drawList(m_root, ML_TASK_FLAG_DRAW_MARKER);
    m_phase = ML_TASK_PHASE_NONE;
}

void MlTaskSystem::ExecCleanUp() {
    if (!m_root) return;
    m_visits = 0;
    m_phase = ML_TASK_PHASE_CLEANUP;
    MlTask::_cleanUpList(m_root);
    m_phase = ML_TASK_PHASE_NONE;
}

void MlTaskSystem::ExecCleanUp2() {
    if (!m_root) return;
    m_visits = 0;
    m_phase = ML_TASK_PHASE_CLEANUP;
    m_root->CleanUpEntry2();
    m_phase = ML_TASK_PHASE_NONE;
}

MlTask* MlTaskSystem::GetRootTask() const { return m_root; }

void MlTaskSystem::KillAllTask() {
    for (MlTask* root = m_root; root;) {
        MlTask* next = root->m_next;
        root->Kill();
        root = next;
    }
}
