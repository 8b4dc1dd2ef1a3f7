/*
 * Checks a tree of tasks that is walked once per phase, by recording what the tasks do. RecTask
 * writes each call to a Recorder outside the tree, the fixture builds trees from names and runs
 * one phase, and tests compare the joined log with an expected order. Killing a task only marks
 * it: walks then pass it over, and deletion comes later through a clean-up, unless the task or its
 * system is deleted directly. The pointers kept by name are not cleared on deletion, so a name is
 * usable only while its task lives or after it is added again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "system/iz_error.h"
#include "toolkit/task/ml_task.h"

namespace {

// The order must match kOpNames, and kOpCount also sizes the action table in RecTask.
enum Op { kPre, kPreOut, kMain, kMainOut, kDraw, kDrawOut, kPost, kPostOut, kQuery, kKill, kOpCount };
const char* const kOpNames[kOpCount] = {"Pre",  "PreOut", "Main", "MainOut", "Draw",
                                        "DrawOut", "Post", "PostOut", "Query", "Kill"};

// What the tasks of one test did, kept outside the tasks so it outlives them.
struct Recorder {
    std::vector<std::string> log;
    std::map<std::string, int> destroyed;
    std::map<std::string, std::vector<int>> phases;        // phase number seen per operation
    std::map<std::string, std::vector<uint32_t>> flags;    // flags seen in Draw and DrawOut
    MlTaskSystem* system = nullptr;

    std::string joined() const {
        std::string s;
        for (const std::string& e : log) s += (s.empty() ? "" : " ") + e;
        return s;
    }
};

// A task that records each call as "<name>.<operation>" and its deletion as
// "~<name>", and runs an optional action inside any of its operations.
class RecTask : public MlTask {
public:
    // A parent makes a child task and a system makes a root task. A null argument needs a cast to
    // choose between the two.
    RecTask(Recorder& r, std::string name, MlTask* parent) : MlTask(parent), r_(r), name_(std::move(name)) {}
    RecTask(Recorder& r, std::string name, MlTaskSystem* system)
        : MlTask(system), r_(r), name_(std::move(name)) {}
    // This body runs before the base destructor, which deletes the children. A parent's "~" entry
    // therefore comes before those of its children when the parent is deleted first.
    ~RecTask() override {
        r_.destroyed[name_]++;
        r_.log.push_back("~" + name_);
    }

    // The action stays in place for later passes, so one that creates a task has to guard against
    // doing it twice.
    void when(Op op, std::function<void(RecTask&)> action) { actions_[op] = std::move(action); }
    // Zero refuses deletion and 1, the default, allows it.
    void setQuery(int result) { query_ = result; }
    const std::string& name() const { return name_; }

    void Pre() override { record(kPre); }
    void PreOut() override { record(kPreOut); }
    void Main() override { record(kMain); }
    void MainOut() override { record(kMainOut); }
    void Draw() override { record(kDraw); }
    void DrawOut() override { record(kDrawOut); }
    void Post() override { record(kPost); }
    void PostOut() override { record(kPostOut); }
    int QueryDestroy() override {
        record(kQuery);
        return query_;
    }
    // The base call does the actual marking; without it the log would show a kill that had no
    // effect.
    void Kill() override {
        record(kKill);
        MlTask::Kill();
    }

private:
    void record(Op op) {
        // A task reached by a walk must still be alive.
        EXPECT_EQ(GetTypeTag(), ML_TASK_TYPE_TAG) << name_;
        // Logged before the action runs, so calls made by the action follow it in the log, as in
        // "A.Main A.Kill".
        r_.log.push_back(name_ + "." + kOpNames[op]);
        // A task whose construction failed has no system and so no phase to note.
        if (GetSystem()) r_.phases[name_].push_back(GetSystem()->GetPhase());
        // Read before the action, so flags that an action changes in Draw are first seen in
        // DrawOut.
        if (op == kDraw || op == kDrawOut) r_.flags[name_ + "." + kOpNames[op]].push_back(GetFlags());
        if (actions_[op]) actions_[op](*this);
    }

    Recorder& r_;
    std::string name_;
    int query_ = 1;
    std::function<void(RecTask&)> actions_[kOpCount];
};

// A tree is given as (name, parent name) pairs in creation order; an empty
// parent name makes a root task.
using TreeShape = std::vector<std::pair<std::string, std::string>>;

class TaskTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_ = new MlTaskSystem();
        rec_.system = system_;
    }
    // The system deletes its tasks, and they still write to rec_ while they go; rec_ is a member
    // and outlives this call. Deleting null is harmless for the test that has already deleted the
    // system.
    void TearDown() override { delete system_; }

    // The parent must have been added before, since at() throws for an unknown name. Adding a name
    // again replaces the old pointer.
    RecTask* add(const std::string& name, const std::string& parent = "") {
        RecTask* task = parent.empty() ? new RecTask(rec_, name, system_) : new RecTask(rec_, name, tasks_.at(parent));
        tasks_[name] = task;
        return task;
    }
    void build(const TreeShape& layout) {
        for (const auto& [name, parent] : layout) add(name, parent);
    }
    RecTask* t(const std::string& name) { return tasks_.at(name); }
    // Clears the log first, so the result holds this phase's calls alone and not the kills made
    // while setting up.
    std::string run(void (MlTaskSystem::*phase)()) {
        rec_.log.clear();
        (system_->*phase)();
        return rec_.joined();
    }
    // The names of the tasks in the tree, depth first, as the links give them.
    std::string shape() {
        std::string s;
        // The loop follows siblings and the recursion goes down to children. The cast holds
        // because the fixture creates nothing but RecTask objects.
        std::function<void(MlTask*)> walk = [&](MlTask* task) {
            for (; task; task = task->GetNextSibling()) {
                s += (s.empty() ? "" : " ") + static_cast<RecTask*>(task)->name();
                walk(task->GetFirstChild());
            }
        };
        walk(system_->GetRootTask());
        return s;
    }

    Recorder rec_;
    MlTaskSystem* system_ = nullptr;
    std::map<std::string, RecTask*> tasks_;
};

struct PhaseCase {
    const char* name;
    void (MlTaskSystem::*exec)();
    const char* op;
    const char* out;
};
// SkipBitsControlOwnOperationsAndDescent refers to these rows by index, so their order matters: 0
// is Pre, 1 Main, 2 Draw and 3 Post.
const PhaseCase kPhases[] = {
    {"Pre", &MlTaskSystem::ExecPre, "Pre", "PreOut"},
    {"Main", &MlTaskSystem::ExecMain, "Main", "MainOut"},
    {"Draw", &MlTaskSystem::ExecDraw, "Draw", "DrawOut"},
    {"Post", &MlTaskSystem::ExecPost, "Post", "PostOut"},
};

// Expected order written with "+X" for X's operation and "-X" for its out operation.
std::string expand(const std::string& pattern, const PhaseCase& phase) {
    std::string s, word;
    // Turns one collected word into a log entry: for Main, "+A1" becomes "A1.Main" and "-A1"
    // becomes "A1.MainOut". An empty word adds nothing, so an empty pattern gives an empty log.
    auto flush = [&] {
        if (word.empty()) return;
        s += (s.empty() ? "" : " ") + word.substr(1) + "." + (word[0] == '+' ? phase.op : phase.out);
        word.clear();
    };
    for (char c : pattern) {
        if (c == ' ') flush();
        else word += c;
    }
    // The last word has no space after it and would be lost without this call.
    flush();
    return s;
}

TEST_F(TaskTreeTest, EveryPhaseRunsOwnOperationThenChildrenDepthFirstThenOutOperation) {
    struct Case {
        TreeShape tree;
        const char* order;
    };
    // Siblings run in creation order even when the creation of other branches came in between. In
    // the fourth tree A1b is made after B1 but still runs inside A1.
    const Case cases[] = {
        {{{"A", ""}}, "+A -A"},
        {{{"A", ""}, {"B", ""}, {"C", ""}}, "+A -A +B -B +C -C"},
        {{{"A", ""}, {"A1", "A"}, {"A2", "A"}}, "+A +A1 -A1 +A2 -A2 -A"},
        {{{"A", ""}, {"B", ""}, {"A1", "A"}, {"A2", "A"}, {"A1a", "A1"}, {"B1", "B"}, {"A1b", "A1"}},
         "+A +A1 +A1a -A1a +A1b -A1b -A1 +A2 -A2 -A +B +B1 -B1 -B"},
        {{{"A", ""}, {"A1", "A"}, {"A1a", "A1"}, {"A1a1", "A1a"}, {"A2", "A"}},
         "+A +A1 +A1a +A1a1 -A1a1 -A1a -A1 +A2 -A2 -A"},
    };
    for (const Case& c : cases) {
        for (const PhaseCase& phase : kPhases) {
            // Gives each case a new system. The names are cleared as well because their tasks went
            // with the old one.
            TearDown();
            tasks_.clear();
            SetUp();
            build(c.tree);
            EXPECT_EQ(run(phase.exec), expand(c.order, phase)) << phase.name << " on " << c.order;
            EXPECT_EQ(system_->GetVisitCount(), static_cast<int>(c.tree.size()));
        }
    }
}

TEST_F(TaskTreeTest, NumbersCountFromOneAcrossRootsAndChildrenAndAreNeverReused) {
    build({{"A", ""}, {"A1", "A"}, {"B", ""}, {"A1a", "A1"}});
    EXPECT_EQ(t("A")->GetNumber(), 1u);
    EXPECT_EQ(t("A1")->GetNumber(), 2u);
    EXPECT_EQ(t("B")->GetNumber(), 3u);
    EXPECT_EQ(t("A1a")->GetNumber(), 4u);
    // B had number 3. Its deletion does not free that number, so the next task gets 5.
    t("B")->Kill();
    system_->ExecCleanUp();
    ASSERT_EQ(rec_.destroyed["B"], 1);
    EXPECT_EQ(add("C")->GetNumber(), 5u);
    EXPECT_EQ(add("A2", "A")->GetNumber(), 6u);
    EXPECT_EQ(system_->GetTaskCounter(), 6);

    // A second system counts from one by itself. It deletes X at the end of the test, while rec_
    // is still there to log it.
    MlTaskSystem other;
    RecTask* first = new RecTask(rec_, "X", &other);
    EXPECT_EQ(first->GetNumber(), 1u);
}

TEST_F(TaskTreeTest, TaskKillingItselfInMainLosesMainOutAndItsSubtreeStopsRunning) {
    build({{"A", ""}, {"A1", "A"}, {"B", ""}});
    // The mark is checked again after Main returns, so neither A1 nor A.MainOut runs. A is not
    // deleted, because no clean-up has taken place.
    t("A")->when(kMain, [](RecTask& self) { self.Kill(); });
    EXPECT_EQ(run(&MlTaskSystem::ExecMain), "A.Main A.Kill B.Main B.MainOut");
    EXPECT_EQ(run(&MlTaskSystem::ExecDraw), "B.Draw B.DrawOut");
    EXPECT_EQ(run(&MlTaskSystem::ExecPost), "B.Post B.PostOut");
    EXPECT_EQ(rec_.destroyed.count("A"), 0u);
}

TEST_F(TaskTreeTest, ChildCreatedInPhaseOperationRunsInSamePassButOneCreatedInOutOperationWaits) {
    build({{"A", ""}, {"A1", "A"}, {"B", ""}});
    // A2 is linked before the walk goes down to A's children, so it is reached after A1 in the
    // same pass.
    t("A")->when(kMain, [this](RecTask& self) {
        if (!tasks_.count("A2")) add("A2", "A");
        (void)self;
    });
    // B's children have already been walked when MainOut runs, so B1 has to wait for the next
    // pass.
    t("B")->when(kMainOut, [this](RecTask&) {
        if (!tasks_.count("B1")) add("B1", "B");
    });
    EXPECT_EQ(run(&MlTaskSystem::ExecMain), "A.Main A1.Main A1.MainOut A2.Main A2.MainOut A.MainOut B.Main B.MainOut");
    EXPECT_EQ(run(&MlTaskSystem::ExecMain),
              "A.Main A1.Main A1.MainOut A2.Main A2.MainOut A.MainOut B.Main B1.Main B1.MainOut B.MainOut");
}

TEST_F(TaskTreeTest, RootCreatedDuringPhaseRunsInSamePass) {
    build({{"A", ""}});
    // B becomes A's next sibling while A is still running, and the walk follows that link only
    // after A is done.
    t("A")->when(kPre, [this](RecTask&) {
        if (!tasks_.count("B")) add("B");
    });
    EXPECT_EQ(run(&MlTaskSystem::ExecPre), "A.Pre A.PreOut B.Pre B.PreOut");
}

TEST_F(TaskTreeTest, TaskKillingLaterSiblingKeepsItFromRunning) {
    build({{"A", ""}, {"A1", "A"}, {"A2", "A"}, {"A3", "A"}, {"B", ""}});
    t("A1")->when(kMain, [this](RecTask&) { t("A2")->Kill(); });
    t("A3")->when(kMainOut, [this](RecTask&) { t("B")->Kill(); });
    EXPECT_EQ(run(&MlTaskSystem::ExecMain), "A.Main A1.Main A2.Kill A1.MainOut A3.Main A3.MainOut B.Kill A.MainOut");
    // A, A1, A2, A3 and B: a killed task that is reached still counts, though its operations do
    // not run.
    EXPECT_EQ(system_->GetVisitCount(), 5);
}

TEST_F(TaskTreeTest, ParentKilledByChildGetsNoOutOperation) {
    build({{"A", ""}, {"A1", "A"}, {"A2", "A"}});
    // The walk is already among A's children and finishes them, A2 included. Only A's own PostOut
    // is lost.
    t("A1")->when(kPost, [this](RecTask&) { t("A")->Kill(); });
    EXPECT_EQ(run(&MlTaskSystem::ExecPost), "A.Post A1.Post A.Kill A1.PostOut A2.Post A2.PostOut");
}

TEST_F(TaskTreeTest, SkipBitsControlOwnOperationsAndDescent) {
    struct Case {
        int phase;  // index into kPhases
        uint32_t flags;
        const char* order;
    };
    // Skipping a task's own operation drops its out operation too but still goes down, so A1 runs.
    // Bits of other phases have no effect. In Draw the marker bit takes the skip-own role, so a
    // task that already carries it is not drawn.
    const Case cases[] = {
        {1, 0, "+A +A1 -A1 -A +B -B"},
        {1, ML_TASK_FLAG_MAIN_SKIP_OWN, "+A1 -A1 +B -B"},
        {1, ML_TASK_FLAG_MAIN_SKIP_CHILDREN, "+A -A +B -B"},
        {1, ML_TASK_FLAG_MAIN_SKIP_OWN | ML_TASK_FLAG_MAIN_SKIP_CHILDREN, "+B -B"},
        {1, ML_TASK_FLAG_PRE_SKIP_OWN | ML_TASK_FLAG_POST_SKIP_CHILDREN | ML_TASK_FLAG_DRAW_MARKER,
         "+A +A1 -A1 -A +B -B"},
        {0, ML_TASK_FLAG_PRE_SKIP_OWN, "+A1 -A1 +B -B"},
        {0, ML_TASK_FLAG_PRE_SKIP_CHILDREN, "+A -A +B -B"},
        {3, ML_TASK_FLAG_POST_SKIP_OWN, "+A1 -A1 +B -B"},
        {3, ML_TASK_FLAG_POST_SKIP_CHILDREN, "+A -A +B -B"},
        {2, ML_TASK_FLAG_DRAW_MARKER, "+A1 -A1 +B -B"},
        {2, ML_TASK_FLAG_DRAW_SKIP_CHILDREN, "+A -A +B -B"},
        {2, ML_TASK_FLAG_MAIN_SKIP_OWN | ML_TASK_FLAG_MAIN_SKIP_CHILDREN, "+A +A1 -A1 -A +B -B"},
        {2, ML_TASK_FLAGS_CONSTRUCT_FAILED, "+B -B"},
    };
    for (const Case& c : cases) {
        TearDown();
        tasks_.clear();
        SetUp();
        build({{"A", ""}, {"A1", "A"}, {"B", ""}});
        t("A")->SetFlags(c.flags);
        const PhaseCase& phase = kPhases[c.phase];
        EXPECT_EQ(run(phase.exec), expand(c.order, phase)) << phase.name << " flags " << std::hex << c.flags;
        EXPECT_EQ(t("A")->GetFlags(), c.flags) << "the walk leaves the flags as they were";
    }
}

TEST_F(TaskTreeTest, SkipChildrenBitSetInsideOwnOperationTakesEffectAtOnce) {
    build({{"A", ""}, {"A1", "A"}});
    // The skip-children bit is read after Main returns, so it holds for the current pass. MainOut
    // still runs.
    t("A")->when(kMain, [](RecTask& self) { self.SetFlags(self.GetFlags() | ML_TASK_FLAG_MAIN_SKIP_CHILDREN); });
    EXPECT_EQ(run(&MlTaskSystem::ExecMain), "A.Main A.MainOut");
}

TEST_F(TaskTreeTest, DrawRunsWithMarkerBitWhichIsPutBackAfterwards) {
    build({{"A", ""}, {"A1", "A"}});
    t("A1")->SetFlags(0x00000001);
    // A starts with flags 0, has the marker in Draw, the marker and 0x100 in DrawOut, and 0x100
    // after the phase.
    t("A")->when(kDraw, [](RecTask& self) { self.SetFlags(self.GetFlags() | 0x00000100); });
    system_->ExecDraw();
    EXPECT_EQ(rec_.flags["A.Draw"], std::vector<uint32_t>{ML_TASK_FLAG_DRAW_MARKER});
    EXPECT_EQ(rec_.flags["A.DrawOut"], std::vector<uint32_t>{ML_TASK_FLAG_DRAW_MARKER | 0x100});
    EXPECT_EQ(rec_.flags["A1.Draw"], std::vector<uint32_t>{ML_TASK_FLAG_DRAW_MARKER | 0x1});
    EXPECT_EQ(t("A")->GetFlags(), 0x100u) << "changes made in Draw stay, the marker does not";
    EXPECT_EQ(t("A1")->GetFlags(), 0x1u);
}

TEST_F(TaskTreeTest, DrawEntryOneUsesItsMaskAndCallsTopDrawOutUnwrapped) {
    build({{"A", ""}, {"A1", "A"}, {"A2", "A"}, {"A2a", "A2"}, {"B", ""}});
    // A2 already carries the mask bit, so its own Draw and DrawOut are left out while its child
    // A2a is drawn.
    t("A2")->SetFlags(0x2);
    rec_.log.clear();
    t("A")->DrawEntryOne(0x2);
    EXPECT_EQ(rec_.joined(), "A.Draw A1.Draw A1.DrawOut A2a.Draw A2a.DrawOut A.DrawOut");
    EXPECT_EQ(rec_.flags["A.Draw"], std::vector<uint32_t>{0x2});
    EXPECT_EQ(rec_.flags["A.DrawOut"], std::vector<uint32_t>{0x2});
    EXPECT_EQ(rec_.flags["A1.DrawOut"], std::vector<uint32_t>{0x2});
    // The call does not open a phase, yet it counts its visits: A, A1, the skipped A2 and A2a.
    EXPECT_EQ(system_->GetPhase(), ML_TASK_PHASE_NONE);
    EXPECT_EQ(system_->GetVisitCount(), 4);

    // With the marker as mask, the top task's DrawOut runs without it.
    rec_.flags.clear();
    t("B")->DrawEntryOne(ML_TASK_FLAG_DRAW_MARKER);
    EXPECT_EQ(rec_.flags["B.Draw"], std::vector<uint32_t>{ML_TASK_FLAG_DRAW_MARKER});
    EXPECT_EQ(rec_.flags["B.DrawOut"], std::vector<uint32_t>{0u});

    // A killed task draws nothing even when it is the one called directly.
    t("B")->Kill();
    rec_.log.clear();
    t("B")->DrawEntryOne(ML_TASK_FLAG_DRAW_MARKER);
    EXPECT_EQ(rec_.joined(), "");
}

TEST_F(TaskTreeTest, PhaseNumberIsOneToFiveInsideAndZeroOutside) {
    build({{"A", ""}, {"A1", "A"}});
    EXPECT_EQ(system_->GetPhase(), 0);
    system_->ExecPre();
    system_->ExecMain();
    system_->ExecDraw();
    system_->ExecPost();
    EXPECT_EQ(system_->GetPhase(), 0);
    t("A")->Kill();
    system_->ExecCleanUp();
    EXPECT_EQ(system_->GetPhase(), 0);
    // A: Pre, PreOut, Main, MainOut, Draw, DrawOut, Post, PostOut, Kill (outside), Query.
    EXPECT_EQ(rec_.phases["A"], (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 0, 5}));
    // A1: the eight operations, its Query, then its Kill from A's deletion.
    EXPECT_EQ(rec_.phases["A1"], (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
}

TEST_F(TaskTreeTest, VisitCountIncludesKilledTasksReachedButNotTheirSubtrees) {
    build({{"A", ""}, {"A1", "A"}, {"A2", "A"}, {"B", ""}, {"B1", "B"}, {"B1a", "B1"}});
    t("B")->Kill();
    // Sets the flag without calling Kill(), which shows that the walk goes by the flag alone. The
    // count is A, A1, A2 and B, since B1 and B1a lie below a killed task.
    t("A2")->SetFlags(ML_TASK_FLAG_KILLED);
    for (const PhaseCase& phase : kPhases) {
        run(phase.exec);
        EXPECT_EQ(system_->GetVisitCount(), 4) << phase.name;
    }
}

TEST_F(TaskTreeTest, PhasesOnEmptySystemDoNothing) {
    build({{"A", ""}});
    system_->ExecMain();
    ASSERT_EQ(system_->GetVisitCount(), 1);
    t("A")->Kill();
    system_->ExecCleanUp();
    ASSERT_EQ(system_->GetRootTask(), nullptr);
    for (const PhaseCase& phase : kPhases) run(phase.exec);
    system_->ExecCleanUp2();
    EXPECT_EQ(system_->GetVisitCount(), 1) << "no phase started on the empty tree";
}

// Sends error output to a string while it exists and restores the earlier mode, level and callback
// at scope end, also when an assertion leaves the test early.
class ErrorCapture {
public:
    ErrorCapture()
        : mode_(IzErrorGetOutputMode()), level_(IzErrorGetOutputLevel()), callback_(IzErrorGetOutputCallback()) {
        // The text is shared by all captures, so each one starts by dropping what the last one
        // collected. Two should not be alive at once.
        text().clear();
        IzErrorSetOutputMode(IZ_ERROR_OUTPUT_CALLBACK);
        IzErrorSetOutputLevel(4);
        IzErrorSetOutputCallback([](const char* s) { text() += s; });
    }
    ~ErrorCapture() {
        IzErrorSetOutputMode(mode_);
        IzErrorSetOutputLevel(level_);
        IzErrorSetOutputCallback(callback_);
    }
    // Static because the callback captures nothing and has no object through which to reach the
    // text.
    static std::string& text() {
        static std::string s;
        return s;
    }

private:
    unsigned mode_;
    IzErrorOutputLevel level_;
    IzErrorOutputCallback callback_;
};

TEST_F(TaskTreeTest, ConstructionWithoutParentOrSystemFailsUnlinkedAndIsSafeToDelete) {
    build({{"A", ""}, {"A1", "A"}});
    struct Case {
        const char* what;
        std::function<RecTask*()> make;
        // The parent in the last case is not null itself, so the message is about the system that
        // it lacks.
        const char* message;
    };
    // Assigned after the table is built. The lambda captures it by reference and so sees the value
    // set later, not the null.
    RecTask* failedParent = nullptr;
    const Case cases[] = {
        {"null parent", [&] { return new RecTask(rec_, "F", static_cast<MlTask*>(nullptr)); },
         "00000000/task parent must not be 0.\n\n"},
        {"null system", [&] { return new RecTask(rec_, "F", static_cast<MlTaskSystem*>(nullptr)); },
         "00000000/task system must not be 0.\n\n"},
        {"parent that failed", [&] { return new RecTask(rec_, "F", failedParent); },
         "00000000/task system must not be 0.\n\n"},
    };
    {
        // Keeps the message from building P out of the normal error output.
        ErrorCapture quiet;
        failedParent = new RecTask(rec_, "P", static_cast<MlTaskSystem*>(nullptr));
    }
    for (const Case& c : cases) {
        ErrorCapture capture;
        RecTask* task = c.make();
        EXPECT_EQ(ErrorCapture::text(), c.message) << c.what;
        EXPECT_EQ(task->GetFlags(), ML_TASK_FLAGS_CONSTRUCT_FAILED) << c.what;
        EXPECT_EQ(task->GetTypeTag(), ML_TASK_TYPE_TAG);
        EXPECT_EQ(task->GetSystem(), nullptr);
        EXPECT_EQ(task->GetParent(), nullptr);
        EXPECT_EQ(task->GetNextSibling(), nullptr);
        // A failed construction uses up no number, so the counter stays at the two tasks of the
        // tree.
        EXPECT_EQ(system_->GetTaskCounter(), 2) << c.what;
        EXPECT_EQ(shape(), "A A1");
        EXPECT_EQ(failedParent->GetFirstChild(), nullptr);
        EXPECT_EQ(run(&MlTaskSystem::ExecMain), "A.Main A1.Main A1.MainOut A.MainOut");
        // Number 1 belongs to A, but a task without a system has no tree to search when the start
        // is null.
        EXPECT_EQ(task->Search(1, nullptr), nullptr);
        task->Kill();
        delete task;
        EXPECT_EQ(shape(), "A A1") << "deleting the failed task leaves the tree alone";
    }
    // P belongs to no system, so nothing else would delete it.
    delete failedParent;
    EXPECT_EQ(rec_.destroyed["F"], 3);
    EXPECT_EQ(rec_.destroyed["P"], 1);
}

TEST_F(TaskTreeTest, CleanUpDeletesKilledParentWithChildrenKillingLiveOnesFirst) {
    build({{"A", ""}, {"A1", "A"}, {"A2", "A"}, {"A2a", "A2"}, {"B", ""}});
    t("A1")->Kill();
    t("A")->Kill();
    // All four tasks are asked before anything is deleted. Then deletion goes from the top down,
    // and a task still live gets Kill first: A2 and A2a do, while A1 was killed already.
    EXPECT_EQ(run(&MlTaskSystem::ExecCleanUp),
              "A.Query A1.Query A2.Query A2a.Query ~A ~A1 A2.Kill ~A2 A2a.Kill ~A2a");
    EXPECT_EQ(shape(), "B");
    for (const char* name : {"A", "A1", "A2", "A2a"}) EXPECT_EQ(rec_.destroyed[name], 1) << name;
    EXPECT_EQ(rec_.destroyed.count("B"), 0u);
    // The deleted subtree counts once, for A, and B is the other visit.
    EXPECT_EQ(system_->GetVisitCount(), 2);
}

TEST_F(TaskTreeTest, KilledTaskStaysWhileAnyTaskBelowRefusesAndIsAskedAgainFromTheTop) {
    build({{"A", ""}, {"A1", "A"}, {"A1a", "A1"}, {"A2", "A"}, {"B", ""}});
    // A single refusal keeps the whole subtree and ends the questions, so A2 is not asked. The
    // next clean-up starts again at A, and if A itself refuses, nothing below it is asked.
    t("A1a")->setQuery(0);
    t("A")->Kill();
    EXPECT_EQ(run(&MlTaskSystem::ExecCleanUp), "A.Query A1.Query A1a.Query");
    EXPECT_EQ(shape(), "A A1 A1a A2 B");
    EXPECT_EQ(run(&MlTaskSystem::ExecCleanUp), "A.Query A1.Query A1a.Query");
    t("A")->setQuery(0);
    EXPECT_EQ(run(&MlTaskSystem::ExecCleanUp), "A.Query");
    t("A")->setQuery(1);
    t("A1a")->setQuery(1);
    EXPECT_EQ(run(&MlTaskSystem::ExecCleanUp),
              "A.Query A1.Query A1a.Query A2.Query ~A A1.Kill ~A1 A1a.Kill ~A1a A2.Kill ~A2");
    EXPECT_EQ(shape(), "B");
}

TEST_F(TaskTreeTest, CleanUpFindsKilledTasksDeepInLiveSubtreesAndKeepsListsLinked) {
    build({{"A", ""}, {"B", ""}, {"C", ""}, {"B1", "B"}, {"B2", "B"}, {"B3", "B"}, {"B2a", "B2"}});
    struct Case {
        std::vector<const char*> kill;
        const char* shape;
        const char* main;
    };
    // The rounds run on the same tree, so each expected shape starts from what the round before
    // left.
    const Case cases[] = {
        {{"B2"}, "A B B1 B3 C", "+A -A +B +B1 -B1 +B3 -B3 -B +C -C"},
        {{"B1"}, "A B B3 C", "+A -A +B +B3 -B3 -B +C -C"},
        {{"B3"}, "A B C", "+A -A +B -B +C -C"},
        {{"A", "C"}, "B", "+B -B"},
        {{"B"}, "", ""},
    };
    for (const Case& c : cases) {
        for (const char* name : c.kill) t(name)->Kill();
        system_->ExecCleanUp();
        EXPECT_EQ(shape(), c.shape);
        EXPECT_EQ(run(&MlTaskSystem::ExecMain), expand(c.main, kPhases[1]));
        // A new last task shows that the end of the list is still linked after the removal. It
        // goes under B, except in the last round, where B is gone and it becomes a root.
        RecTask* extra = add("X", c.kill.size() == 1 && std::string(c.kill[0]) == "B" ? "" : "B");
        EXPECT_EQ(extra->GetNextSibling(), nullptr);
        extra->Kill();
        system_->ExecCleanUp();
        rec_.destroyed.erase("X");
        // The name is used again in the next round, so its pointer to a deleted task is dropped.
        tasks_.erase("X");
    }
    EXPECT_EQ(system_->GetRootTask(), nullptr);
}

TEST_F(TaskTreeTest, CleanUp2HandlesOnlyFirstRootKillingTopDownAndDeletingBottomUp) {
    build({{"A", ""}, {"A1", "A"}, {"A1a", "A1"}, {"A1a1", "A1a"}, {"A2", "A"}, {"B", ""}, {"B1", "B"}});
    t("A1")->Kill();
    // B1 lies under the second root and stays until B has become the first one.
    t("B1")->Kill();
    // This refusal has no effect, since ExecCleanUp2 deletes without calling QueryDestroy(). The
    // expected log has no Query entry.
    t("A1a1")->setQuery(0);
    // A1 is killed already, so Kill goes only to A1a and then A1a1. Deletion follows in the
    // opposite direction, from A1a1 up to A1.
    EXPECT_EQ(run(&MlTaskSystem::ExecCleanUp2), "A1a.Kill A1a1.Kill ~A1a1 ~A1a ~A1");
    EXPECT_EQ(shape(), "A A2 B B1");
    EXPECT_EQ(system_->GetVisitCount(), 3);

    t("A")->Kill();
    EXPECT_EQ(run(&MlTaskSystem::ExecCleanUp2), "A2.Kill ~A2 ~A");
    EXPECT_EQ(shape(), "B B1");
    EXPECT_EQ(run(&MlTaskSystem::ExecCleanUp2), "~B1");
    EXPECT_EQ(shape(), "B");
    for (const char* name : {"A", "A1", "A1a", "A1a1", "A2", "B1"}) EXPECT_EQ(rec_.destroyed[name], 1) << name;
}

TEST_F(TaskTreeTest, DeletingSystemKillsLiveRootsAndDeletesEveryTaskOnce) {
    build({{"A", ""}, {"A1", "A"}, {"A1a", "A1"}, {"B", ""}, {"C", ""}, {"C1", "C"}});
    t("B")->Kill();
    t("A1")->Kill();
    rec_.log.clear();
    delete system_;
    // Keeps TearDown() from deleting the system a second time.
    system_ = nullptr;
    // A live task gets Kill just before its deletion. A1 and B were killed earlier and so show
    // only their "~" entry.
    EXPECT_EQ(rec_.joined(), "A.Kill ~A ~A1 A1a.Kill ~A1a ~B C.Kill ~C C1.Kill ~C1");
    for (const char* name : {"A", "A1", "A1a", "B", "C", "C1"}) EXPECT_EQ(rec_.destroyed[name], 1) << name;
}

TEST_F(TaskTreeTest, DeletingTaskDirectlyDeletesSubtreeAndUnlinksIt) {
    build({{"A", ""}, {"A1", "A"}, {"A2", "A"}, {"A2a", "A2"}, {"A3", "A"}});
    rec_.log.clear();
    // The task deleted directly gets no Kill, while its live child does.
    delete t("A2");
    EXPECT_EQ(rec_.joined(), "~A2 A2a.Kill ~A2a");
    EXPECT_EQ(shape(), "A A1 A3");
    // A1 is the first child, so this time the parent's own link has to move on to A3.
    delete t("A1");
    EXPECT_EQ(shape(), "A A3");
    EXPECT_EQ(run(&MlTaskSystem::ExecMain), "A.Main A3.Main A3.MainOut A.MainOut");
}

TEST_F(TaskTreeTest, SearchFindsLiveTasksAndCheckExistFindsKilledOnesToo) {
    build({{"A", ""}, {"A1", "A"}, {"A1a", "A1"}, {"A2", "A"}, {"B", ""}, {"B1", "B"}});
    // A1 is killed but A1a is not, so a search has to go on below killed tasks to find A1a.
    t("A1")->Kill();
    t("B")->Kill();
    struct Case {
        const char* number;  // task name, or "" for a number no task has
        const char* start;   // "" for the whole tree
        const char* search;  // expected task name, "" for null
        const char* exist;
    };
    const Case cases[] = {
        {"A", "", "A", "A"},       {"A1", "", "", "A1"},     {"A1a", "", "A1a", "A1a"},
        {"B", "", "", "B"},        {"B1", "", "B1", "B1"},   {"", "", "", ""},
        {"A1a", "A2", "", ""},     {"A1a", "A1", "A1a", "A1a"}, {"A1", "A1", "", "A1"},
        {"B1", "A", "", ""},       {"A2", "A", "A2", "A2"},  {"", "A", "", ""},
    };
    for (const Case& c : cases) {
        // The tree has six tasks numbered from 1, so no task has number 99.
        const unsigned number = *c.number ? t(c.number)->GetNumber() : 99u;
        MlTask* start = *c.start ? t(c.start) : nullptr;
        MlTask* wantSearch = *c.search ? t(c.search) : nullptr;
        MlTask* wantExist = *c.exist ? t(c.exist) : nullptr;
        // Called on A2 throughout to show that the start decides the range, not the task asked. A
        // start covers itself and what is below it: A1a is not found from A2, nor B1 from A.
        EXPECT_EQ(t("A2")->Search(number, start), wantSearch) << c.number << " from " << c.start;
        EXPECT_EQ(t("A2")->CheckExist(number, start), wantExist) << c.number << " from " << c.start;
    }
}

TEST_F(TaskTreeTest, KillFamilyKillsDescendantsDeepestFirstAndLeavesTaskLive) {
    build({{"A", ""}, {"A1", "A"}, {"A1a", "A1"}, {"A2", "A"}, {"B", ""}});
    // KillFamily() calls Kill() on A2 again although it is already killed, so the log has an entry
    // for it after the clear.
    t("A2")->Kill();
    rec_.log.clear();
    t("A")->KillFamily();
    EXPECT_EQ(rec_.joined(), "A1a.Kill A1.Kill A2.Kill");
    EXPECT_FALSE(t("A")->IsKilled());
    EXPECT_FALSE(t("B")->IsKilled());
    EXPECT_EQ(run(&MlTaskSystem::ExecMain), "A.Main A.MainOut B.Main B.MainOut");
}

TEST_F(TaskTreeTest, KillChildKillsOnlyDirectChildren) {
    build({{"A", ""}, {"A1", "A"}, {"A1a", "A1"}, {"A2", "A"}});
    rec_.log.clear();
    t("A")->KillChild();
    EXPECT_EQ(rec_.joined(), "A1.Kill A2.Kill");
    EXPECT_FALSE(t("A")->IsKilled());
    // A1a keeps its live state, but phases no longer reach it because its parent is killed.
    EXPECT_FALSE(t("A1a")->IsKilled());
}

TEST_F(TaskTreeTest, KillAllTaskKillsRootsOnly) {
    build({{"A", ""}, {"A1", "A"}, {"B", ""}});
    rec_.log.clear();
    system_->KillAllTask();
    EXPECT_EQ(rec_.joined(), "A.Kill B.Kill");
    // A1 is not marked itself; it stops running only because walks do not go below a killed root.
    EXPECT_FALSE(t("A1")->IsKilled());
}

TEST_F(TaskTreeTest, TagsAreTaskForTasksAndBaseForTheSystem) {
    build({{"A", ""}});
    // RecTask::record() compares against this tag to check that a task reached by a walk is still
    // alive.
    EXPECT_EQ(t("A")->GetTypeTag(), IzMakeTypeTag('T', 'A', 'S', 'K'));
    EXPECT_EQ(system_->GetTypeTag(), IZ_TYPE_TAG_BASE);
}

}  // namespace
