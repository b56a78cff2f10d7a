// Scope guards: clean-up that runs however a scope ends (normal exit or exception), so that code
// never needs a catch-everything block that cleans up and rethrows.
#pragma once

#include <exception>
#include <utility>

// Runs a clean-up when the scope ends, however it ends; the clean-up must not raise.
template <typename F> class TScopeExit {
public:
    explicit TScopeExit(F Fn) : FFn(std::move(Fn)) {}
    ~TScopeExit() {
        if (FActive) FFn();
    }
    // The clean-up is not wanted after all (the work it undoes was kept).
    void Dismiss() { FActive = false; }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    F FFn;
    bool FActive = true;
};

// Runs a clean-up only when the scope is left by an exception (an undo step for half-done work).
template <typename F> class TScopeFail {
public:
    explicit TScopeFail(F Fn) : FFn(std::move(Fn)), FExceptions(std::uncaught_exceptions()) {}
    ~TScopeFail() {
        if (std::uncaught_exceptions() > FExceptions) FFn();
    }
    TScopeFail(const TScopeFail&) = delete;
    TScopeFail& operator=(const TScopeFail&) = delete;

private:
    F FFn;
    int FExceptions;
};

// Gives a variable a value for the lifetime of the object and restores the old one, however the scope
// ends.
template <typename T> class TValueScope {
public:
    TValueScope(T& Var, T Value) : FVar(Var), FOld(std::move(Var)) { FVar = std::move(Value); }
    ~TValueScope() { FVar = std::move(FOld); }
    TValueScope(const TValueScope&) = delete;
    TValueScope& operator=(const TValueScope&) = delete;

private:
    T& FVar;
    T FOld;
};

using TFlagScope = TValueScope<bool>;

// Runs a clean-up that may raise (closing a bracket whose end does work) when the scope ends, however it
// ends. When the scope ends normally, what the clean-up raises goes on to the caller; when the scope is
// left by an exception, the clean-up runs all the same and what it raises is dropped, so that the first
// exception goes on.
template <typename F> class TScopeFinally {
public:
    explicit TScopeFinally(F Fn) : FFn(std::move(Fn)), FExceptions(std::uncaught_exceptions()) {}
    ~TScopeFinally() noexcept(false) {
        if (std::uncaught_exceptions() <= FExceptions) {
            FFn();
            return;
        }
        try {
            FFn();
        } catch (...) {
            // The exception that left the scope is the one the caller hears of.
        }
    }
    TScopeFinally(const TScopeFinally&) = delete;
    TScopeFinally& operator=(const TScopeFinally&) = delete;

private:
    F FFn;
    int FExceptions;
};
