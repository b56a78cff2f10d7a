// Full value snapshots of the standard controls for the tests that check that painting only reads: every
// named state part of the control, compared with ==, and what its window holds (rows, selection, top row,
// scroll bars, place, styles, caret). Changes names the parts that differ, so that a failure reads as the
// part a paint changed.
#pragma once

#include "controls/standard/clcombos.h"
#include "controls/standard/cllistbox.h"

#include <string>
#include <vector>

namespace ClStandardTest {

// Reads the state of a list box or combo box into plain values twice, around a paint, and reports
// what differs. Snapshot copies the control's parts through its getters and adds what WindowOf and
// BarOf read from the window itself. A combo's snapshot nests those of its two buttons and its
// list. Changes then compares two snapshots of the same kind part by part and collects the names
// in a TChangeList, so an empty string means that no compared part changed.
struct TBarState {
    int Min = 0;
    int Max = 0;
    // Unsigned like nPage: BarOf fills the struct with braces, which reject a narrowing conversion
    // to int.
    UINT Page = 0;
    int Pos = 0;
    bool operator==(const TBarState&) const = default;
};

// The structure starts zeroed and the call's result is not tested. The track position that SIF_ALL
// also asks for is not kept.
inline TBarState BarOf(HWND Wnd, int Which) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    Windows::GetScrollInfo(Wnd, Which, si);
    return TBarState{si.nMin, si.nMax, si.nPage, si.nPos};
}

// What a window holds besides the control's own parts.
struct TWindowState {
    TRect Window{};
    TRect Client{};
    LONG_PTR Style = 0;
    LONG_PTR ExStyle = 0;
    TBarState VBar;
    TBarState HBar;
    bool Visible = false;
    bool operator==(const TWindowState&) const = default;
};

// A control without a window gives the default state, and GetHandle is not called for it. A window
// created between two snapshots therefore shows up as a change.
inline TWindowState WindowOf(TWinControl* C) {
    TWindowState s;
    if (!C->HandleAllocated()) return s;
    HWND wnd = C->GetHandle();
    // Screen coordinates, so a move shows here; the client rectangle starts at 0, 0 and shows only
    // a change of size.
    Windows::GetWindowRect(wnd, s.Window);
    Windows::GetClientRect(wnd, s.Client);
    s.Style = Windows::GetWindowLong(wnd, GWL_STYLE);
    s.ExStyle = Windows::GetWindowLong(wnd, GWL_EXSTYLE);
    s.VBar = BarOf(wnd, SB_VERT);
    s.HBar = BarOf(wnd, SB_HORZ);
    s.Visible = Windows::IsWindowVisible(wnd);
    return s;
}

// Collects the names of the parts that differ.
class TChangeList {
public:
    void Check(bool Same, const std::string& Name) {
        // The parentheses matter: + binds tighter than ?:, so without them the first name would be
        // dropped and the list would stay empty for good.
        if (!Same) FNames += (FNames.empty() ? "" : ", ") + Name;
    }
    // Takes a list that is already joined, so the prefix stands once before all of it: "items,
    // selection" with "list " becomes "list items, selection".
    void Add(const std::string& Names, const std::string& Prefix) {
        if (!Names.empty()) FNames += (FNames.empty() ? "" : ", ") + Prefix + Names;
    }
    const std::string& Names() const { return FNames; }

private:
    std::string FNames;
};

// ----- The list box -----

struct TListBoxSnapshot {
    TClListBoxOptions Options;
    TClListBoxState State;
    TClListBoxRows Rows;
    TClListBoxLineHint LineHint;
    std::vector<WideString> Items;
    int32_t ItemIndex = -1;
    int32_t TopIndex = 0;
    int32_t ItemHeight = 0;
    std::vector<bool> Selected;
    LRESULT HorizontalExtent = 0;
    TWindowState Window;
};

inline TListBoxSnapshot Snapshot(TCustomClListBox* L) {
    TListBoxSnapshot s;
    s.Options = L->GetOptions();
    s.State = L->GetBoxState();
    s.Rows = L->GetRows();
    s.LineHint = L->GetLineHint();
    for (int32_t i = 0; i < L->GetItems()->GetCount(); ++i)
        s.Items.push_back(L->GetItems()->Get(i));
    if (L->HandleAllocated()) {
        // These values are read only once a window exists; until then the defaults stay, -1 for
        // the item index and no entries in Selected.
        s.ItemIndex = L->GetItemIndex();
        s.TopIndex = L->GetTopIndex();
        s.ItemHeight = L->GetItemHeight();
        for (int32_t i = 0; i < L->GetItems()->GetCount(); ++i)
            s.Selected.push_back(L->GetSelected(i));
        s.HorizontalExtent = Windows::SendMessage(L->GetHandle(), LB_GETHORIZONTALEXTENT, 0, 0);
    }
    s.Window = WindowOf(L);
    return s;
}

// The comparison is written out by hand, so a new field needs a line both in Snapshot and here, or
// its change goes unreported.
inline std::string Changes(const TListBoxSnapshot& Before, const TListBoxSnapshot& After) {
    TChangeList c;
    c.Check(Before.Options == After.Options, "options");
    c.Check(Before.State == After.State, "state");
    c.Check(Before.Rows == After.Rows, "row data");
    c.Check(Before.LineHint == After.LineHint, "line hint");
    c.Check(Before.Items == After.Items, "items");
    c.Check(Before.ItemIndex == After.ItemIndex, "item index");
    c.Check(Before.TopIndex == After.TopIndex, "top index");
    c.Check(Before.ItemHeight == After.ItemHeight, "item height");
    c.Check(Before.Selected == After.Selected, "selection");
    c.Check(Before.HorizontalExtent == After.HorizontalExtent, "horizontal extent");
    c.Check(Before.Window == After.Window, "window");
    return c.Names();
}

// ----- The combo box -----

struct TComboButtonSnapshot {
    TClComboButtonOptions Options;
    TClComboButtonState State;
    TRect Bounds{};
    bool Visible = false;
    bool Enabled = false;
    bool operator==(const TComboButtonSnapshot&) const = default;
};

inline TComboButtonSnapshot Snapshot(TClComboButton* B) {
    // Filled by position in the order of the fields; swapping the two bools would still compile.
    return TComboButtonSnapshot{B->GetOptions(), B->GetState(), B->GetBoundsRect(), B->GetVisible(),
                                B->GetEnabled()};
}

struct TComboSnapshot {
    // The edit's parts.
    TClEditOptions EditOptions;
    TClEditView View;
    TClEditCaret Caret;
    TClEditInput Input;
    WideString Text;
    bool Modified = false;
    bool CanUndo = false;
    // The combo's own.
    TClComboOptions Options;
    TClComboState State;
    TClComboOwnerDraw OwnerDraw;
    TComboButtonSnapshot DropButton;
    TComboButtonSnapshot AltButton;
    TListBoxSnapshot List;
    TWindowState Window;
    TWindowState Popup;
    TPoint CaretPos{};
};

inline TComboSnapshot Snapshot(TClComboBox* C) {
    TComboSnapshot s;
    s.EditOptions = C->GetOptions();
    s.View = C->GetView();
    s.Caret = C->GetCaret();
    s.Input = C->GetInput();
    s.Text = C->GetText();
    s.Modified = C->GetModified();
    s.CanUndo = C->GetCanUndo();
    s.Options = C->GetComboOptions();
    s.State = C->GetComboState();
    s.OwnerDraw = C->GetOwnerDraw();
    // The buttons, the list box and the drop-down form are used without a null test, so the combo
    // must already have them.
    s.DropButton = Snapshot(C->GetDropButton());
    s.AltButton = Snapshot(C->GetAltButton());
    s.List = Snapshot(C->GetListBox());
    s.Window = WindowOf(C);
    s.Popup = WindowOf(C->GetDropDownForm());
    // GetCaretPos answers for the thread's caret, whichever window owns it, so it is asked only
    // while the combo itself has the focus. Otherwise the position stays 0, 0.
    if (C->HandleAllocated() && Windows::GetFocus() == C->GetHandle()) Windows::GetCaretPos(s.CaretPos);
    return s;
}

inline std::string Changes(const TComboSnapshot& Before, const TComboSnapshot& After) {
    TChangeList c;
    c.Check(Before.EditOptions == After.EditOptions, "edit options");
    c.Check(Before.View == After.View, "view");
    c.Check(Before.Caret == After.Caret, "caret and selection");
    c.Check(Before.Input == After.Input, "input state");
    c.Check(Before.Text == After.Text, "text");
    c.Check(Before.Modified == After.Modified, "modified");
    c.Check(Before.CanUndo == After.CanUndo, "undo");
    c.Check(Before.Options == After.Options, "combo options");
    c.Check(Before.State == After.State, "combo state");
    c.Check(Before.OwnerDraw == After.OwnerDraw, "owner drawing");
    c.Check(Before.DropButton == After.DropButton, "drop button");
    c.Check(Before.AltButton == After.AltButton, "alternate button");
    // Calls the list box overload; an unchanged list returns an empty string, and Add then leaves
    // out the prefix too.
    c.Add(Changes(Before.List, After.List), "list ");
    c.Check(Before.Window == After.Window, "window");
    c.Check(Before.Popup == After.Popup, "pop-up");
    c.Check(Before.CaretPos == After.CaretPos, "caret position");
    // Returned by value, because Names refers to a string inside c, which ends with this function.
    return c.Names();
}

} // namespace ClStandardTest
