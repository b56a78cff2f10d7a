// Helpers shared by the sources of the memo.
#pragma once

#include "memo/stylememo_model.h"

#include <exception>

namespace Stylememo {

// An update bracket on the memo for the lifetime of the object. Closing the outermost bracket runs the
// memo's deferred end-of-change work, which may raise; when the scope is left by an exception the
// bracket is closed all the same and whatever the close raises is dropped, so the first exception goes
// on and the memo is never left inside a bracket.
class TUpdateBracket {
public:
    explicit TUpdateBracket(TStyleMemoModel* Memo) : FMemo(Memo), FExceptions(std::uncaught_exceptions()) {
        FMemo->BeginUpdate();
    }
    ~TUpdateBracket() noexcept(false) {
        if (std::uncaught_exceptions() > FExceptions) {
            try {
                FMemo->EndUpdate();
            } catch (...) {
            }
        } else {
            FMemo->EndUpdate();
        }
    }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    TStyleMemoModel* FMemo;
    int FExceptions;
};

// Gives a flag a value for the lifetime of the object and restores the old one, however the scope ends.
class TFlagScope {
public:
    TFlagScope(bool& Flag, bool Value) : FFlag(Flag), FOld(Flag) { Flag = Value; }
    ~TFlagScope() { FFlag = FOld; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
    bool FOld;
};

} // namespace Stylememo
