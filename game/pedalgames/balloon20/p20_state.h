// A small prioritised state machine for any owner type: a state is a name
// and three member operations of the owner (Init, Exec, Exit); the machine
// keeps the previous, current and pending state and takes a request at its
// next step, so that a change of state always costs one frame.
#pragma once

#include <cstdint>

template <class T>
struct TState {
    typedef void (T::*Op)();

    // The empty state: "None", no operations, priorities 0.
    TState()
        : name("None"), word(0), extra(nullptr), init(nullptr), exec(nullptr), exit(nullptr), requestPriority(0),
          holdPriority(0)
    {
    }
    TState(const char* stateName, Op onInit, Op onExec, Op onExit)
        : name(stateName), word(1), extra(nullptr), init(onInit), exec(onExec), exit(onExit), requestPriority(1),
          holdPriority(0)
    {
    }

    const char* name;
    int32_t word;  // 1 in every request; read by nothing
    Op extra;      // always empty
    Op init;
    Op exec;
    Op exit;
    int32_t requestPriority;
    int32_t holdPriority;
};

template <class T>
struct StateUtil {
    explicit StateUtil(T* owner_ = nullptr) : owner(owner_) {}

    // One step: a pending request that outranks the current state's hold
    // priority replaces it (Exit of the old, Init of the new); the request
    // is then cleared whether taken or not, and the current state's Exec
    // runs. A request made during Exec waits for the next step.
    void Exec()
    {
        if (pending.requestPriority > current.holdPriority) {
            if (current.exit)
                (owner->*current.exit)();
            previous = current;
            current = pending;
            if (current.init)
                (owner->*current.init)();
        }
        pending = TState<T>();
        if (current.exec)
            (owner->*current.exec)();
    }

    // A request of priority 1 (hold priority 0); dropped while a request of
    // priority 2 or more is pending, so a later one of priority 1 replaces
    // an earlier one.
    void Request(const TState<T>& state)
    {
        if (pending.requestPriority >= 2)
            return;
        pending = state;
        pending.word = 1;
        pending.extra = nullptr;
        pending.requestPriority = 1;
        pending.holdPriority = 0;
    }

    T* owner;
    TState<T> previous;
    TState<T> current;
    TState<T> pending;
};
