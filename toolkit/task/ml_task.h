// Task tree: every game object, manager, screen and mode is a task hung in one
// tree that the frame loop runs phase by phase and cleans up once per frame.
#pragma once

#include <cstdint>

#include "system/iz_base.h"

constexpr uint32_t ML_TASK_TYPE_TAG = IzMakeTypeTag('T', 'A', 'S', 'K');

// Bits of a task's flags word. An owner sets or clears the skip bits directly
// with SetFlags; the task system itself sets only the killed, deleting and
// draw marker bits (and all skip bits when a constructor fails).
enum : uint32_t {
    ML_TASK_FLAG_KILLED = 0x80000000u,
    ML_TASK_FLAG_DELETING = 0x40000000u,
    ML_TASK_FLAG_PRE_SKIP_OWN = 0x08000000u,
    ML_TASK_FLAG_MAIN_SKIP_OWN = 0x04000000u,
    ML_TASK_FLAG_POST_SKIP_OWN = 0x02000000u,
    ML_TASK_FLAG_PRE_SKIP_CHILDREN = 0x00800000u,
    ML_TASK_FLAG_MAIN_SKIP_CHILDREN = 0x00400000u,
    ML_TASK_FLAG_DRAW_SKIP_CHILDREN = 0x00200000u,
    ML_TASK_FLAG_POST_SKIP_CHILDREN = 0x00100000u,
    ML_TASK_FLAG_DRAW_MARKER = 0x00008000u,
    ML_TASK_FLAGS_CONSTRUCT_FAILED = 0x0EF08000u,
};

// Phase numbers reported by MlTaskSystem::GetPhase.
enum {
    ML_TASK_PHASE_NONE = 0,
    ML_TASK_PHASE_PRE = 1,
    ML_TASK_PHASE_MAIN = 2,
    ML_TASK_PHASE_DRAW = 3,
    ML_TASK_PHASE_POST = 4,
    ML_TASK_PHASE_CLEANUP = 5,
};

class MlTaskSystem;
struct MlTaskPhase;

// A node of the task tree. Allocate with new; a task is deleted only by the
// clean-up, by its parent's destructor or by the task system's destructor
// (or by deleting it directly outside the phases). Kill only marks it.
class MlTask : public IzBase {
public:
    // A child appended to the end of parent's child list.
    explicit MlTask(MlTask* parent);
    // A root task appended to the end of system's root list.
    explicit MlTask(MlTaskSystem* system);
    // Kills each live child and deletes the whole subtree, then leaves its list.
    virtual ~MlTask();

    MlTask(const MlTask&) = delete;
    MlTask& operator=(const MlTask&) = delete;

    virtual void Pre() {}
    virtual void PreOut() {}
    virtual void Main() {}
    virtual void MainOut() {}
    virtual void Draw() {}
    virtual void DrawOut() {}
    virtual void Post() {}
    virtual void PostOut() {}
    // Nonzero when the (killed) task may be deleted now.
    virtual int QueryDestroy() { return 1; }
    virtual int Signal(int) { return 0; }
    // Marks the task dead; overrides release what must go at once, then call this.
    virtual void Kill();

    // Kills every descendant, the deepest first; the task itself stays live.
    void KillFamily();
    // Kills the direct children only.
    void KillChild();
    // The live task with this number in start's subtree (the whole tree when
    // start is null), or null.
    MlTask* Search(unsigned int number, MlTask* start);
    // As Search, but a killed task is found too.
    MlTask* CheckExist(unsigned int number, MlTask* start);
    // Draws this task and its subtree now, skipping tasks that carry a bit of mask.
    void DrawEntryOne(unsigned int mask);

    // Class-wide value that nothing in the task system sets; always 0.
    static unsigned int GetTaskNumber();

    unsigned int GetNumber() const { return m_number; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    bool IsKilled() const { return (m_flags & ML_TASK_FLAG_KILLED) != 0; }
    MlTask* GetParent() const { return m_parent; }
    MlTask* GetFirstChild() const { return m_child; }
    MlTask* GetNextSibling() const { return m_next; }
    MlTaskSystem* GetSystem() const { return m_system; }

private:
    friend class MlTaskSystem;

    void _link(MlTaskSystem* system);
    void _unlink();
    void _fail(const char* message);

    static void _visitList(MlTask* head, const MlTaskPhase& phase);
    static void _drawList(MlTask* head, uint32_t mask);
    static void _cleanUpList(MlTask* head);
    void _drawWrapped(void (MlTask::*operation)(), uint32_t mask);
    void CleanUpEntry2();
    void Delete();
    int _queryDestroyChild();
    MlTask* _findSub(unsigned int number, bool killedToo);
    MlTask* _find(unsigned int number, MlTask* start, bool killedToo);

    unsigned int m_number;
    uint32_t m_flags;
    MlTask* m_child;
    MlTask* m_next;
    MlTask* m_prev;
    MlTask* m_parent;
    MlTaskSystem* m_system;

    static unsigned int _mt_task_number;
};

// Owner of one task tree: runs its phases and clean-ups, and deletes every
// task left when it is deleted.
class MlTaskSystem : public IzBase {
public:
    MlTaskSystem();
    // Kills each live root task and deletes every root with its subtree.
    virtual ~MlTaskSystem();

    MlTaskSystem(const MlTaskSystem&) = delete;
    MlTaskSystem& operator=(const MlTaskSystem&) = delete;

    void ExecPre();
    void ExecMain();
    void ExecDraw();
    void ExecPost();
    // Deletes each killed task whose whole subtree agrees through QueryDestroy.
    void ExecCleanUp();
    // Deletes the killed tasks under the first root without asking.
    void ExecCleanUp2();

    MlTask* GetRootTask() const;
    void KillAllTask();

    // The last task number given (0 before the first task).
    int32_t GetTaskCounter() const { return m_counter; }
    // Tasks reached, live or killed, by the current or last phase.
    int32_t GetVisitCount() const { return m_visits; }
    // ML_TASK_PHASE_* while a phase runs, ML_TASK_PHASE_NONE outside.
    int32_t GetPhase() const { return m_phase; }

private:
    friend class MlTask;

    void _runPhase(int32_t number, const MlTaskPhase& phase);

    int32_t m_counter;
    MlTask* m_root;
    int32_t m_visits;
    int32_t m_phase;
};
