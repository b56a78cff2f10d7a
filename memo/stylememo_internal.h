// Helpers shared by the sources of the memo.
#pragma once

#include "memo/stylememo_model.h"
#include "platform/gui/winmsgs.h"
#include "platform/rtl/scopeguard.h"

#include <exception>

namespace Stylememo {

// Scroll-bar ranges stay below this many units, so that 16-bit thumb positions reach every origin.
constexpr int64_t ScrollUnits = 32760;

// The application is ending (no more messages are pumped for background work).
bool ApplicationTerminating();

// The screen cursor of a text drag that copies ("PMEMODRAGCOPY"), and setting the screen's cursor.
TCursor DragCopyCursor();
void SetScreenCursor(TCursor Cursor);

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

// The keep-block bracket (PrepareKeepBlock, EndKeepBlock) around an edit when Active; it is closed however
// the scope is left, so that an exception never leaves the memo inside its update bracket.
template <typename TMemo> class TKeepBlockScope {
public:
    TKeepBlockScope(TMemo* Memo, bool Active) : FMemo(Active ? Memo : nullptr) {
        if (FMemo != nullptr) FMemo->PrepareKeepBlock();
    }
    ~TKeepBlockScope() noexcept(false) {
        if (FMemo == nullptr) return;
        if (std::uncaught_exceptions() > FExceptions) {
            try {
                FMemo->EndKeepBlock();
            } catch (...) {
            }
        } else {
            FMemo->EndKeepBlock();
        }
    }
    TKeepBlockScope(const TKeepBlockScope&) = delete;
    TKeepBlockScope& operator=(const TKeepBlockScope&) = delete;

private:
    TMemo* FMemo;
    int FExceptions = std::uncaught_exceptions();
};

} // namespace Stylememo
