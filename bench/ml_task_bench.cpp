// One frame of the task tree (Pre, Main, Draw, Post and clean-up) over a tree
// of tasks with empty operations, the tree shaped by a fixed pseudo-random
// choice of parents so that depths are mixed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "toolkit/task/ml_task.h"

static void BM_TaskFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    MlTaskSystem* system = new MlTaskSystem();
    std::vector<MlTask*> tasks;
    tasks.reserve(count);
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // About one task in 64 is a root; the others hang below a recent task
        // or an old one, which gives both deep chains and wide lists.
        if (tasks.empty() || (seed >> 26) == 0) {
            tasks.push_back(new MlTask(system));
        } else {
            const uint32_t pick = seed >> 8;
            const int span = (pick & 1) ? static_cast<int>(tasks.size()) : std::min<int>(8, tasks.size());
            tasks.push_back(new MlTask(tasks[tasks.size() - 1 - (pick >> 1) % span]));
        }
    }
    for (auto _ : state) {
        system->ExecPre();
        system->ExecMain();
        system->ExecDraw();
        system->ExecPost();
        system->ExecCleanUp();
    }
    benchmark::DoNotOptimize(system->GetVisitCount());
    int deepest = 0;
    for (MlTask* task : tasks) {
        int depth = 0;
        for (MlTask* up = task->GetParent(); up; up = up->GetParent()) ++depth;
        deepest = std::max(deepest, depth);
    }
    state.counters["tasks"] = count;
    state.counters["max_depth"] = deepest;
    state.counters["visits"] = system->GetVisitCount();
    delete system;
}
BENCHMARK(BM_TaskFrame)->Arg(1000)->Arg(4000);
