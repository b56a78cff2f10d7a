// Helpers shared by the sources of the memo.
#pragma once

#include "memo/stylememo_model.h"
#include "platform/gui/winmsgs.h"
#include "platform/rtl/scopeguard.h"

#include <exception>

namespace Stylememo {

// Scroll-bar ranges stay below this many units, so that 16-bit thumb positions reach every origin.
constexpr int64_t ScrollUnits = 32760;

// The selection's KeepX when no column is kept for moves up and down.
constexpr int32_t NoKeepX = INT32_MIN;

// The application is ending (no more messages are pumped for background work).
bool ApplicationTerminating();

// The screen cursor of a text drag that copies ("PMEMODRAGCOPY"), and setting the screen's cursor.
TCursor DragCopyCursor();
void SetScreenCursor(TCursor Cursor);

// An update bracket on the memo for the lifetime of the object. Closing the outermost bracket runs the
// memo's deferred end-of-change work, which may raise; when the scope is left by an exception the
// bracket is closed all the same and whatever the close raises is dropped, so the first exception goes
// on and the memo is never left inside a bracket.
struct TEndUpdate {
    TStyleMemoModel* Memo;
    void operator()() const { Memo->EndUpdate(); }
};
class TUpdateBracket : public TScopeFinally<TEndUpdate> {
public:
    explicit TUpdateBracket(TStyleMemoModel* Memo) : TScopeFinally(Begin(Memo)) {}

private:
    static TEndUpdate Begin(TStyleMemoModel* Memo) {
        Memo->BeginUpdate();
        return TEndUpdate{Memo};
    }
};

// The keep-block bracket (PrepareKeepBlock, EndKeepBlock) around an edit when Active; it is closed however
// the scope is left (as TUpdateBracket), so that an exception never leaves the memo inside its update
// bracket.
template <typename TMemo> struct TEndKeepBlock {
    TMemo* Memo;
    void operator()() const {
        if (Memo != nullptr) Memo->EndKeepBlock();
    }
};
template <typename TMemo> class TKeepBlockScope : public TScopeFinally<TEndKeepBlock<TMemo>> {
public:
    TKeepBlockScope(TMemo* Memo, bool Active)
        : TScopeFinally<TEndKeepBlock<TMemo>>(Begin(Active ? Memo : nullptr)) {}

private:
    static TEndKeepBlock<TMemo> Begin(TMemo* Memo) {
        if (Memo != nullptr) Memo->PrepareKeepBlock();
        return TEndKeepBlock<TMemo>{Memo};
    }
};

} // namespace Stylememo
