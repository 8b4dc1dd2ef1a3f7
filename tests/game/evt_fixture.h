// Event-script test rig: a writer of small scripts in the stored format and
// an interpreter task under its own task tree, stepped frame by frame.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/app/evt_mgr.h"
#include "toolkit/task/ml_task.h"

// One script word: an int as it is, a float as its bit pattern.
struct EvtWord {
    int32_t w;
    EvtWord(int v) : w(v) {}
    EvtWord(float f) { std::memcpy(&w, &f, sizeof w); }
    EvtWord(double d) : EvtWord(float(d)) {}
};

class EvtScript {
public:
    // Appends {op, n, args}; returns the word offset of the command.
    size_t Cmd(int op, std::initializer_list<EvtWord> args = {})
    {
        size_t at = words.size();
        words.push_back(op);
        words.push_back(int32_t(args.size()));
        for (const EvtWord& a : args)
            words.push_back(a.w);
        return at;
    }
    const int32_t* Data() const { return words.data(); }
    const int32_t* At(size_t offset) const { return words.data() + offset; }
    // Word offset of a context's current command (-1 for none).
    long OffsetOf(const int32_t* current) const { return current ? long(current - words.data()) : -1; }

    std::vector<int32_t> words;
};

// An interpreter under a root task; Frame() runs Pre and Main once.
struct EvtRig {
    struct Root : MlTask {
        explicit Root(MlTaskSystem* s) : MlTask(s) {}
    };
    MlTaskSystem system;
    Root* root;
    CEvtMgr* mgr;

    EvtRig() : root(new Root(&system)), mgr(new_EvtMgr(root)) {}
    ~EvtRig() { delete root; }

    // Starts the script in the main context at its first word.
    void Start(const EvtScript& s) { mgr->main.current = s.Data(); }
    void Frame()
    {
        mgr->Pre();
        mgr->Main();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }
};
