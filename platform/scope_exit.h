#pragma once
// The finally block of the original platform: an action that runs however a scope is left. The
// action must not raise (it may run while an exception unwinds the stack); where the work on
// every way out can fail, catch the failure and run it in plain code instead.

#include <utility>

template <class Action> class TScopeExit {
public:
    explicit TScopeExit(Action action)
        : action_(std::move(action)) {}
    ~TScopeExit() { action_(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    Action action_;
};
