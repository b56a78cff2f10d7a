// The library's list box: clicks on check boxes and drag starts, the border that follows focus, the
// mouse and the scroll thumbs, and line hints for rows too wide for the box.
#include "controls/standard/cllistbox.h"

#include "controls/foundation/clstrutils.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/imglist.h"
#include "platform/rtl/codepages.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------------
// Mouse buttons

void TCustomClListBox::WMLButtonDown(TWMMouse& Message) {
    const TPoint p{Message.XPos(), Message.YPos()};
    if (FParts.Options().ShowCheckBox) {
        const int32_t row = ItemAtPos(p, true);
        if (row != -1) {
            // A click on the check box changes the row's state and nothing else.
            const int x = p.X - ItemRect(row).Left;
            const int imageWidth =
                FParts.Options().Images != nullptr ? FParts.Options().Images->GetWidth() + 2 : 0;
            if (x >= imageWidth + 1 && x <= imageWidth + CheckBoxSize().cx + 2) {
                const TCheckBoxState state = GetState(row);
                const TCheckBoxState next = state == cbUnchecked
                                                ? (FParts.Options().AllowGrayed ? cbGrayed : cbChecked)
                                            : state == cbChecked ? cbUnchecked
                                                                 : cbChecked;
                SetState(row, next);
                return;
            }
        }
    }
    const TShiftState shift = Controls::KeysToShiftState(Message.Keys());
    const bool ctrl = shift.Contains(ssCtrl), shiftKey = shift.Contains(ssShift);
    if (GetDragMode() == dmAutomatic && FParts.Options().MultiSelect && !(shiftKey && !ctrl)) {
        const int32_t row = ItemAtPos(p, true);
        if (row >= 0 && GetSelected(row)) {
            BeginDrag(false);
            return;
        }
    }
    const std::weak_ptr<int> alive = FLife;
    InheritedMessage(Message.Message);
    if (alive.expired()) return;
    if (GetDragMode() == dmAutomatic && !(FParts.Options().MultiSelect && (ctrl || shiftKey)))
        BeginDrag(false);
}

// ---------------------------------------------------------------------------------------------------
// Typing: the window's rows carry no text, so the box looks the typed character up in its store

void TCustomClListBox::WMChar(TWMKey& Message) {
    // The window takes typed text as UTF-16; KeyPress sees the character in the code page, as the
    // framework gives every key, and may change or swallow it.
    const auto unit = static_cast<char16_t>(Message.CharCode());
    const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
    char ansi = '?';
    if (unit < 0x80)
        ansi = static_cast<char>(unit);
    else if (surrogate || !Codepages::TryWideCharToAnsi(unit, ansi))
        ansi = '?';
    Message.SetCharCode(static_cast<uint8_t>(ansi));
    const std::weak_ptr<int> alive = FLife;
    if (DoKeyPress(Message) || alive.expired() || !HandleAllocated()) return;
    Message.Message.Result = 0;
    const auto changed = static_cast<char>(Message.CharCode());
    const char16_t typed = changed == ansi ? unit : Codepages::AnsiCharToWide(changed);
    if (typed < 32 || (typed >= 0xD800 && typed <= 0xDFFF)) return;
    SelectTypedRow(typed);
}

int32_t TCustomClListBox::FindTypedRow(char16_t Typed, int32_t From) const {
    // The next row after From (from the first when none) whose text begins with the character,
    // letter case aside, going round to the rows above.
    const int32_t count = FItems->GetCount();
    const WideString wanted = Clstrutils::WideUpperCase(WideString(1, Typed));
    for (int32_t k = 1; k <= count; ++k) {
        const int32_t i = (std::max(From, -1) + k) % count;
        const WideString text = FItems->Get(i);
        if (!text.empty() && Clstrutils::WideUpperCase(text.substr(0, 1)) == wanted) return i;
    }
    return -1;
}

void TCustomClListBox::SelectTypedRow(char16_t Typed) {
    const int32_t row = FindTypedRow(Typed, GetItemIndex());
    if (row < 0) return;
    HWND wnd = GetHandle();
    // The row is chosen as the arrow keys choose one: alone in an extended selection, only the focus
    // in a multiple selection, and brought into view.
    if (!FParts.Options().MultiSelect) {
        if (GetItemIndex() == row) return;
        Windows::SendMessage(wnd, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    } else if (FParts.Options().ExtendedSelect) {
        Windows::SendMessage(wnd, LB_SETSEL, 0, -1);
        Windows::SendMessage(wnd, LB_SETSEL, 1, static_cast<LPARAM>(row));
        Windows::SendMessage(wnd, LB_SETCARETINDEX, static_cast<WPARAM>(row), 0);
        Windows::SendMessage(wnd, LB_SETANCHORINDEX, static_cast<WPARAM>(row), 0);
    } else {
        Windows::SendMessage(wnd, LB_SETCARETINDEX, static_cast<WPARAM>(row), 0);
        return;
    }
    // The change is announced as the window announces the user's own.
    Perform(CN_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE), reinterpret_cast<LPARAM>(wnd));
}

// ---------------------------------------------------------------------------------------------------
// Focus, the mouse and the scroll thumbs: the border follows

void TCustomClListBox::CMMouseEnter(TMessage& Message) {
    FListWindow.MouseEnter(Message);
}

void TCustomClListBox::CMMouseLeave(TMessage& Message) {
    FListWindow.MouseLeave(Message);
}

void TCustomClListBox::WMSetFocus(TMessage& Message) {
    FListWindow.SetFocus(Message);
}

void TCustomClListBox::WMKillFocus(TMessage& Message) {
    FListWindow.KillFocus(Message);
}

void TCustomClListBox::WMHScroll(TWMScroll& Message) {
    FListWindow.HScroll(Message);
}

void TCustomClListBox::WMVScroll(TWMScroll& Message) {
    FListWindow.VScroll(Message);
}

void TCustomClListBox::WMNCMouseMove(TMessage& Message) {
    FListWindow.NCMouseMove(Message);
}

void TCustomClListBox::WMMouseMove(TWMMouse& Message) {
    FListWindow.MouseMove(Message);
}

// ---------------------------------------------------------------------------------------------------
// Line hints

THintWindow* TCustomClListBox::ShowLineHintWindow(int32_t Row) {
    const WideString text = FItems->Get(Row);
    TClHintWindow* hint = CreateHintWindow();
    // The box's font, with the hint's own text colour.
    const TColor color = hint->GetFont()->GetColor();
    hint->GetFont()->Assign(GetFont());
    hint->GetFont()->SetColor(color);
    TRect r = hint->CalcHintRectW(10000, text, nullptr);
    const TPoint at = ClientToScreen(ItemRect(Row).TopLeft());
    Types::OffsetRect(r, at.X - 3, at.Y - 3);
    hint->ActivateHintW(r, text);
    return hint;
}

TClHintWindow* TCustomClListBox::CreateHintWindow() {
    return new TClListBoxHintWindow(nullptr);
}

void TCustomClListBox::CMReleaseLineHint(TMessage&) {
    FLineHint.Release();
}

void TCustomClListBox::CancelLineHint() {
    FLineHint.Cancel();
}

// ---------------------------------------------------------------------------------------------------
// The line hint both list boxes share

namespace {

// Gives a hint window its own window method back and frees it: the box stops listening before the window
// goes.
void FreeHintWindow(THintWindow*& Hint, TWndMethod& SavedProc) {
    THintWindow* hint = Hint;
    Hint = nullptr;
    hint->SetWindowProc(std::move(SavedProc));
    SavedProc = nullptr;
    delete hint;
}

} // namespace

TClLineHint::TClLineHint(TBox Box) : FBox(std::move(Box)) {}

TClLineHint::~TClLineHint() {
    FTimer.reset();
    if (FState.Window != nullptr) FreeHintWindow(FState.Window, FSavedProc);
    if (FState.ReleasedWindow != nullptr) FreeHintWindow(FState.ReleasedWindow, FReleasedProc);
}

void TClLineHint::MouseMove(TPoint P) {
    // The row under the pointer as a click finds it (also its top pixel, columns and rows of their own
    // heights); the timer checks the same row again before it shows the hint.
    const int32_t row = FBox.RowAt(P);
    if (row == FState.Row) return;
    Cancel();
    if (row >= 0 && row < FBox.RowCount()) {
        FState.Row = row;
        Restart(static_cast<uint32_t>(std::max(0, Forms::Application->GetHintPause())));
    } else {
        FState.Row = -1;
    }
}

void TClLineHint::Restart(uint32_t Interval) {
    if (!FTimer) {
        FTimer = std::make_unique<TTimer>(nullptr);
        FTimer->SetOnTimer([this](TObject*) { Tick(); });
    }
    FTimer->SetEnabled(false);
    FTimer->SetInterval(Interval);
    FTimer->SetEnabled(true);
}

void TClLineHint::Tick() {
    FTimer->SetEnabled(false);
    if (FState.Window != nullptr) {
        // The hint has been shown long enough.
        FreeHintWindow(FState.Window, FSavedProc);
        return;
    }
    TPoint cursor;
    Windows::GetCursorPos(cursor);
    const int32_t row = FBox.RowAt(FBox.Control->ScreenToClient(cursor));
    if (row == -1) return;
    if (FBox.Fits(row)) {
        FState.Row = -1;
        return;
    }
    if (row != FState.Row) {
        FState.Row = row;
        Restart(FTimer->GetInterval());
        return;
    }
    THintWindow* hint = FBox.Show(row);
    FState.Window = hint;
    // The line hint listens to the hint window to learn when it is hidden.
    FSavedProc = hint->GetWindowProc();
    hint->SetWindowProc([this, hint](TMessage& M) { WindowMessage(hint, M); });
    Restart(static_cast<uint32_t>(std::max(0, Forms::Application->GetHintHidePause())));
}

void TClLineHint::WindowMessage(THintWindow* Hint, TMessage& Message) {
    // A message of the shown or the hidden window goes on to that window's own method. When it hid the
    // shown window, that window becomes the hidden one (one hidden before is freed now), and the hint is
    // cancelled; the window is freed once this message has returned, never inside it.
    TWndMethod& own = Hint == FState.ReleasedWindow ? FReleasedProc : FSavedProc;
    if (own) own(Message);
    if (Message.Msg != WM_SHOWWINDOW || Message.WParam != 0 || Hint != FState.Window) return;
    if (FState.ReleasedWindow != nullptr) FreeHintWindow(FState.ReleasedWindow, FReleasedProc);
    FState.ReleasedWindow = FState.Window;
    FReleasedProc = std::move(FSavedProc);
    FSavedProc = nullptr;
    FState.Window = nullptr;
    Cancel();
    if (FBox.Control->HandleAllocated())
        Windows::PostMessage(FBox.Control->GetHandle(), FBox.ReleaseMessage, 0, 0);
}

void TClLineHint::Release() {
    if (FState.ReleasedWindow != nullptr) FreeHintWindow(FState.ReleasedWindow, FReleasedProc);
}

void TClLineHint::Cancel() {
    if (FBox.KeepTimer) {
        if (FTimer) FTimer->SetEnabled(false);
    } else {
        FTimer.reset();
    }
    if (FState.Window != nullptr) FreeHintWindow(FState.Window, FSavedProc);
}
