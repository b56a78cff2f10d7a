// The "ListBox" class (and "ComboLBox", the drop-down list of a combo box): rows of text or owner-drawn
// rows, single, multiple and extended selection, keyboard and mouse selection, scrolling and the list
// box messages.
#include "platform/gui/winctrl_private.h"
#include "platform/rtl/blockvector.h"

#include <algorithm>
#include <cstring>

using namespace Types;

namespace Winctl {

namespace {

// Keeps the rows, selection, caret and scroll position of a list window in one TListState per
// window and answers the window's messages by working on that state. ListProc creates the state at
// WM_NCCREATE and removes it at WM_NCDESTROY, and both window procedures at the end lead into it.
// Mouse and keyboard input becomes a row index, which UserSelect or TrackTo turns into selection,
// caret and scrolling. Style bits are read again on each call and decide between the selection,
// drawing and column modes. Messages sent to the owner can run code that destroys the list, so
// several paths check IsWindow before touching the state again.
struct TItem {
    std::string Text;
    // The owner's value for the row. A list without strings fills it at insertion, and
    // LB_SETITEMDATA can replace it later; it goes to the owner with the measure, draw and delete
    // messages.
    uintptr_t Data = 0;
    // Counts only in multiple and extended lists; single selection is held in TListState::Cur, and
    // IsSelected picks the right one of the two.
    bool Selected = false;
    // Zero means not set, and ItemHeightOf then falls back to the list's common height.
    int Height = 0; // LBS_OWNERDRAWVARIABLE
};

// Row indices here count from 0, and -1 in Cur or Anchor means none. Inserting, deleting or
// resizing can put Cur, Caret, Anchor or Top out of step with the rows, so code that changes Items
// must also adjust them.
struct TListState {
    // In blocks: a row inserted or deleted anywhere in a long list moves only its block.
    TBlockVector<TItem, 256> Items;
    int Cur = -1;    // single selection: the selected row
    // Stays 0 in an empty list, so it may name a row that does not exist; code that uses it checks
    // against Count first.
    int Caret = 0;   // the row with the focus rectangle
    int Anchor = -1; // extended selection: where a range starts
    int Top = 0;
    int ItemHeight = 13;
    // Pixels by which the rows are shifted to the left; the multi-column layout does not use it.
    int XOffset = 0;
    // Content width in pixels. Above the client width it widens the row rectangles and makes
    // sideways scrolling possible.
    int HorzExtent = 0;
    // Zero or less stands for a column as wide as the client area, see ColumnWidthOf.
    int ColumnWidth = 0;
    // Pixel positions, already converted from dialog units with the font that was set when
    // LB_SETTABSTOPS arrived.
    std::vector<int> TabStops;
    HFONT Font = nullptr;
    bool Focused = false;
    bool Tracking = false;
    bool InCombo = false; // a "ComboLBox" list
    HWND Combo = nullptr; // its combo box
    // Set by TrackTo when a drag moves the selection. On button release a plain list turns it into
    // one LBN_SELCHANGE, however many rows the drag passed.
    bool TrackingSelectionChanged = false;
    bool WantsVScroll = false; // created with WS_VSCROLL: the bar shows whenever the rows need it
    bool WantsHScroll = false;
};

TStateMap<TListState> ListStates;

bool ListOwnerDraw(HWND Wnd) {
    return (StyleOf(Wnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
// A list that draws its own rows always holds text; an owner-drawn one does so only with
// LBS_HASSTRINGS. The answer decides whether InsertItem reads its value as a string pointer or as
// plain row data.
bool HasStrings(HWND Wnd) {
    return !ListOwnerDraw(Wnd) || (StyleOf(Wnd) & LBS_HASSTRINGS) != 0;
}
// True for the extended kind as well, so code that means only the simple toggling kind has to test
// MultiSel and not Extended.
bool MultiSel(HWND Wnd) {
    return (StyleOf(Wnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
bool Extended(HWND Wnd) {
    return (StyleOf(Wnd) & LBS_EXTENDEDSEL) != 0;
}
bool NoSel(HWND Wnd) {
    return (StyleOf(Wnd) & LBS_NOSEL) != 0;
}
int Count(TListState* S) {
    return static_cast<int>(S->Items.Size());
}

// Where notifications and owner-draw requests go: the parent, or for a combo's list the combo's
// parent (owner drawing) and the combo itself (notifications).
HWND OwnerWindow(HWND Wnd, TListState* S) {
    if (S->InCombo) return Windows::GetParent(S->Combo);
    return Windows::GetParent(Wnd);
}

// The control the owner knows the list as (the combo box for a combo's list), and its owner-draw type.
HWND ControlWnd(HWND Wnd, TListState* S) {
    return S->InCombo ? S->Combo : Wnd;
}
UINT OwnerDrawType(TListState* S) {
    return S->InCombo ? ODT_COMBOBOX : ODT_LISTBOX;
}

// LBS_MULTICOLUMN: rows run down a column as far as whole rows fit, then on in the next column to the
// right; the list scrolls sideways by whole columns and Top is the first row of the leftmost column.
bool MultiColumn(HWND Wnd) {
    return (StyleOf(Wnd) & LBS_MULTICOLUMN) != 0;
}
// Only whole rows count: a client height of 100 with rows of 13 gives 7. The result is at least 1
// because callers divide and take remainders by it.
int RowsPerColumn(HWND Wnd, TListState* S) {
    return std::max(1, ClientOf(Wnd).Height() / std::max(1, S->ItemHeight));
}
int ColumnWidthOf(HWND Wnd, TListState* S) {
    return S->ColumnWidth > 0 ? S->ColumnWidth : std::max(1, ClientOf(Wnd).Width());
}
// Whole columns the client area shows (at least one).
int VisibleColumns(HWND Wnd, TListState* S) {
    return std::max(1, ClientOf(Wnd).Width() / ColumnWidthOf(Wnd, S));
}
// Rounds up so that a part-filled last column counts: 15 rows at 7 per column give (15 + 6) / 7 =
// 3.
int ColumnCount(HWND Wnd, TListState* S) {
    const int rows = RowsPerColumn(Wnd, S);
    return (Count(S) + rows - 1) / rows;
}

bool VariableHeights(HWND Wnd) {
    return (StyleOf(Wnd) & LBS_OWNERDRAWVARIABLE) != 0;
}

// An index outside the rows gets the common height, so callers may ask for the height of a row
// that is not there.
int ItemHeightOf(HWND Wnd, TListState* S, int I) {
    if ((StyleOf(Wnd) & LBS_OWNERDRAWVARIABLE) != 0 && I >= 0 && I < Count(S) &&
        S->Items[static_cast<size_t>(I)].Height > 0)
        return S->Items[static_cast<size_t>(I)].Height;
    return S->ItemHeight;
}

// The rectangle of row I (rows above the top one have negative positions).
TRect ItemRect(HWND Wnd, TListState* S, int I) {
    TRect c = ClientOf(Wnd);
    if (MultiColumn(Wnd)) {
        // With 7 rows per column, Top 7 and rows 13 high, row 17 lies in column 2 while column 1
        // is leftmost, so x is one column width and y is 3 * 13 = 39.
        const int rows = RowsPerColumn(Wnd, S), cw = ColumnWidthOf(Wnd, S);
        const int x = (I / rows - S->Top / rows) * cw, y = (I % rows) * S->ItemHeight;
        return TRect{x, y, x + cw, y + S->ItemHeight};
    }
    int y = 0;
    if (!VariableHeights(Wnd)) {
        y = (I - S->Top) * S->ItemHeight;
    } else if (I >= S->Top) {
        // Rows of differing heights have no direct formula, so the position is summed from the top
        // row down to I. The cost grows with the distance between the two.
        for (int k = S->Top; k < I; ++k)
            y += ItemHeightOf(Wnd, S, k);
    } else {
        for (int k = I; k < S->Top; ++k)
            y -= ItemHeightOf(Wnd, S, k);
    }
    // A row reaches across the whole client area even when the text extent is smaller, so its
    // background and highlight fill the full width.
    int w = std::max(c.Width(), S->HorzExtent);
    return TRect{-S->XOffset, y, -S->XOffset + w, y + ItemHeightOf(Wnd, S, I)};
}

// Rows that fit completely from the top row on (at least one).
int PageSize(HWND Wnd, TListState* S) {
    if (MultiColumn(Wnd)) return RowsPerColumn(Wnd, S) * VisibleColumns(Wnd, S);
    // Heights are added from the top row until one would pass the client height. With 60 pixels
    // and rows of 13 the sums 13, 26, 39 and 52 fit and 65 does not, so the page is 4 rows.
    int h = ClientOf(Wnd).Height(), n = 0, y = 0;
    for (int i = S->Top; i < Count(S); ++i) {
        y += ItemHeightOf(Wnd, S, i);
        if (y > h) break;
        ++n;
    }
    // Reached when the list is empty or its top row is higher than the client area; the page is
    // then estimated from the common height.
    if (n == 0) n = std::max(1, h / std::max(1, S->ItemHeight));
    return std::max(1, n);
}

int MaxTop(HWND Wnd, TListState* S) {
    if (MultiColumn(Wnd))
        return std::max(0, ColumnCount(Wnd, S) - VisibleColumns(Wnd, S)) * RowsPerColumn(Wnd, S);
    // Walks up from the last row while whole rows still fit, which gives the top row that leaves
    // the last page full. With 20 rows of 13 in 60 pixels, 4 fit and the result is 16.
    int h = ClientOf(Wnd).Height(), y = 0;
    int i = Count(S);
    while (i > 0) {
        int ih = ItemHeightOf(Wnd, S, i - 1);
        if (y + ih > h) break;
        y += ih;
        --i;
    }
    // When not even the last row fits, i is still Count, so the limit pulls it back to the last
    // row; an empty list gives 0.
    return std::min(i, std::max(0, Count(S) - 1));
}

// The bars follow the rows; while redrawing is off (an update bracket) they wait for it to come back
// on, where WM_SETREDRAW brings them up to date once.
void UpdateScrollBar(HWND Wnd, TListState* S) {
    if ((StyleOf(Wnd) & LBS_NOREDRAW) != 0) return;
    // With SIF_DISABLENOSCROLL a bar that has nothing to scroll is greyed instead of hidden.
    UINT mask = SIF_RANGE | SIF_PAGE | SIF_POS |
                ((StyleOf(Wnd) & LBS_DISABLENOSCROLL) != 0 ? SIF_DISABLENOSCROLL : 0u);
    auto set = [&](int Bar, int Max, int Page, int Pos) {
        SCROLLINFO si;
        si.fMask = mask;
        si.nMin = 0;
        si.nMax = Max;
        si.nPage = static_cast<UINT>(Page);
        si.nPos = Pos;
        Windows::SetScrollInfo(Wnd, Bar, si, true);
    };
    if (MultiColumn(Wnd)) {
        // Columns scroll sideways; there is no vertical bar.
        set(SB_HORZ, std::max(0, ColumnCount(Wnd, S) - 1), VisibleColumns(Wnd, S),
            S->Top / RowsPerColumn(Wnd, S));
        return;
    }
    // The vertical bar works in rows, not pixels, and its maximum is inclusive, hence Count - 1. A
    // page of 1 for an empty list covers the range 0 to 0, so there is nothing to scroll.
    if (S->WantsVScroll || S->InCombo)
        set(SB_VERT, std::max(0, Count(S) - 1), Count(S) == 0 ? 1 : PageSize(Wnd, S), S->Top);
    // This bar works in pixels with an inclusive maximum: an extent of 300 is the range 0 to 299.
    if (S->WantsHScroll || S->HorzExtent > 0)
        set(SB_HORZ, S->HorzExtent - 1, std::max(1, ClientOf(Wnd).Width()), S->XOffset);
}

void InvalidateList(HWND Wnd) {
    if ((StyleOf(Wnd) & LBS_NOREDRAW) == 0) Windows::InvalidateRect(Wnd, nullptr, true);
}

void InvalidateItem(HWND Wnd, TListState* S, int I) {
    // Rows that do not exist are ignored, which lets SetCur and SetCaret pass -1 or a caret in an
    // empty list without checking.
    if (I < 0 || I >= Count(S)) return;
    TRect r = ItemRect(Wnd, S, I);
    Windows::InvalidateRect(Wnd, &r, true);
}

// Scrolling requests go through here and may ask for a row out of range, since the value is
// clamped first. In a multi-column list it is then rounded down to the start of a column: with 7
// rows per column, 10 becomes 7. An unchanged top row causes no repaint.
void SetTop(HWND Wnd, TListState* S, int Top) {
    Top = std::clamp(Top, 0, MaxTop(Wnd, S));
    if (MultiColumn(Wnd)) Top -= Top % RowsPerColumn(Wnd, S);
    if (Top == S->Top) return;
    S->Top = Top;
    InvalidateList(Wnd);
    UpdateScrollBar(Wnd, S);
}

void EnsureVisible(HWND Wnd, TListState* S, int I) {
    if (I < 0 || I >= Count(S)) return;
    if (MultiColumn(Wnd)) {
        // Scrolls by the fewest whole columns. With 3 columns visible from column 1 and 7 rows
        // each, a row in column 5 needs column 5 - 3 + 1 = 3 leftmost, so Top becomes 21.
        const int rows = RowsPerColumn(Wnd, S), column = I / rows, first = S->Top / rows;
        if (column < first) SetTop(Wnd, S, column * rows);
        if (column >= first + VisibleColumns(Wnd, S))
            SetTop(Wnd, S, (column - VisibleColumns(Wnd, S) + 1) * rows);
        return;
    }
    if (I < S->Top) {
        SetTop(Wnd, S, I);
        return;
    }
    // Below the page: the top row becomes the first from which row I still ends inside the client
    // area (row I itself when it is higher than the area), found by walking up from I over the rows a
    // page can hold, never over the rows between the old top and I.
    const int h = ClientOf(Wnd).Height();
    // Equal heights allow a direct calculation. With Top 2, rows of 13 and 60 pixels, row 10 would
    // end at 9 * 13 = 117, so with a page of 4 the top becomes 10 - 4 + 1 = 7.
    if (!VariableHeights(Wnd)) {
        if ((I - S->Top + 1) * S->ItemHeight <= h) return;
        SetTop(Wnd, S, I - std::max(1, h / std::max(1, S->ItemHeight)) + 1);
        return;
    }
    int top = I, bottom = ItemHeightOf(Wnd, S, I);
    while (top > S->Top && bottom + ItemHeightOf(Wnd, S, top - 1) <= h) {
        bottom += ItemHeightOf(Wnd, S, top - 1);
        --top;
    }
    if (top > S->Top) SetTop(Wnd, S, top);
}

// A combo's list always reports to its combo box, with its own handle in LParam. A plain list
// reports only with LBS_NOTIFY. The receiver may destroy the list, so callers that go on
// afterwards check the window first.
void NotifyOwner(HWND Wnd, TListState* S, UINT Code) {
    if (S->InCombo) {
        Windows::SendMessage(S->Combo, WM_COMMAND, MAKEWPARAM(0, static_cast<uint16_t>(Code)),
                             reinterpret_cast<LPARAM>(Wnd));
        return;
    }
    if ((StyleOf(Wnd) & LBS_NOTIFY) != 0) Notify(Wnd, Code);
}

bool IsSelected(HWND Wnd, TListState* S, int I) {
    if (I < 0 || I >= Count(S)) return false;
    return MultiSel(Wnd) ? S->Items[static_cast<size_t>(I)].Selected : S->Cur == I;
}

// Repaints the old and the new row, because the focus rectangle leaves one and appears on the
// other. It neither scrolls nor changes the selection.
void SetCaret(HWND Wnd, TListState* S, int I) {
    if (S->Caret == I) return;
    InvalidateItem(Wnd, S, S->Caret);
    S->Caret = I;
    InvalidateItem(Wnd, S, S->Caret);
}

// Passing -1 clears the selection. No notification is sent from here, so selection changes made by
// a program stay silent and those made by the user are reported by the caller.
void SetCur(HWND Wnd, TListState* S, int I) {
    if (S->Cur == I) return;
    InvalidateItem(Wnd, S, S->Cur);
    S->Cur = I;
    InvalidateItem(Wnd, S, S->Cur);
}

// Returns before repainting when the state is already right, so SelectRange can run over the whole
// list and redraw only the rows that change.
void SetItemSelected(HWND Wnd, TListState* S, int I, bool Value) {
    if (I < 0 || I >= Count(S)) return;
    TItem& it = S->Items[static_cast<size_t>(I)];
    if (it.Selected == Value) return;
    it.Selected = Value;
    InvalidateItem(Wnd, S, I);
}

// Extended selection: exactly the rows from A to B are selected.
void SelectRange(HWND Wnd, TListState* S, int A, int B, bool Clear) {
    if (A > B) std::swap(A, B);
    // Rows outside the range lose their selection only when Clear is set; otherwise the range is
    // added to what is already selected. The loop visits all rows, not just the range.
    for (int i = 0; i < Count(S); ++i) {
        bool in = i >= A && i <= B;
        if (in)
            SetItemSelected(Wnd, S, i, true);
        else if (Clear)
            SetItemSelected(Wnd, S, i, false);
    }
}

// Gives the nearest row even for a point that hits none and reports the miss through Outside, so a
// drag can go on beyond the edges. The result is -1 only for an empty list.
int ItemFromPoint(HWND Wnd, TListState* S, TPoint P, bool& Outside) {
    TRect c = ClientOf(Wnd);
    Outside = !PtInRect(c, P);
    if (Count(S) == 0) return -1;
    if (MultiColumn(Wnd)) {
        const int rows = RowsPerColumn(Wnd, S), cw = ColumnWidthOf(Wnd, S);
        // A negative X is handled apart because integer division would round it to column 0; it
        // has to mean the column left of the visible ones. With Top 7, 7 rows per column, columns
        // of 50 and rows of 13, the point (60, 30) gives column 2, row 2 and index 16.
        const int column = S->Top / rows + (P.X < 0 ? -1 : P.X / cw);
        const int row = std::clamp(P.Y < 0 ? 0 : P.Y / std::max(1, S->ItemHeight), 0, rows - 1);
        if (P.Y >= rows * S->ItemHeight) Outside = true;
        const int i = column * rows + row;
        if (i >= Count(S)) Outside = true;
        return std::clamp(i, 0, Count(S) - 1);
    }
    int y = 0;
    // A point above the list names the row before the top one, so dragging there brings the rows
    // above into view one at a time.
    if (P.Y < 0) return std::max(0, S->Top - 1);
    // The walk does not stop at the client's bottom edge. A point below it yields a row that is
    // still hidden, which the caller can then scroll to.
    for (int i = S->Top; i < Count(S); ++i) {
        int h = ItemHeightOf(Wnd, S, i);
        if (P.Y < y + h) return i;
        y += h;
    }
    Outside = true;
    return Count(S) - 1;
}

// Asks the owner for a height: index -1 asks for the height shared by all rows, a valid index for
// that row alone. The structure starts with the current common height, which stands if the owner
// leaves it alone.
void MeasureItem(HWND Wnd, TListState* S, int I) {
    MEASUREITEMSTRUCT mis;
    mis.CtlType = OwnerDrawType(S);
    mis.CtlID = ControlId(ControlWnd(Wnd, S));
    mis.itemID = static_cast<UINT>(I);
    mis.itemHeight = static_cast<UINT>(S->ItemHeight);
    if (I >= 0 && I < Count(S)) mis.itemData = S->Items[static_cast<size_t>(I)].Data;
    HWND owner = OwnerWindow(Wnd, S);
    if (owner != nullptr)
        Windows::SendMessage(owner, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    // The index is tested again because the owner's handler may have changed the rows. A height of
    // at least 1 keeps later divisions and row walks working.
    if (I >= 0 && I < Count(S))
        S->Items[static_cast<size_t>(I)].Height = std::max<int>(1, static_cast<int>(mis.itemHeight));
    else
        S->ItemHeight = std::max<int>(1, static_cast<int>(mis.itemHeight));
}

// Compares byte by byte without regard to case, and a text that is the beginning of another sorts
// first, so "ab" comes before "abc". The casts to unsigned char matter because tolower is
// undefined for negative values other than EOF.
int CompareText(const std::string& A, const std::string& B) {
    size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        int a = std::tolower(static_cast<unsigned char>(A[i])),
            b = std::tolower(static_cast<unsigned char>(B[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

int InsertItem(HWND Wnd, TListState* S, int Index, LPARAM Value, bool Sorted) {
    TItem it;
    // With strings, Value points to zero-terminated text that is copied into the row, and null
    // gives an empty text. Otherwise Value itself becomes the row's data.
    if (HasStrings(Wnd)) {
        const char* t = reinterpret_cast<const char*>(Value);
        it.Text = t != nullptr ? t : "";
    } else {
        it.Data = static_cast<uintptr_t>(Value);
    }
    if (Sorted && HasStrings(Wnd)) {
        // After the rows that sort before it or equal to it (binary search).
        int lo = 0, hi = Count(S);
        // Inserting "B" into a, b, b, c: the middle row 2 is equal, so lo becomes 3; row 3 is
        // greater, so hi becomes 3 and the row goes in after its equals. The search relies on the
        // rows being in order already.
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (CompareText(S->Items[static_cast<size_t>(mid)].Text, it.Text) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        Index = lo;
    }
    // An index out of range, such as the -1 from LB_ADDSTRING, appends the row.
    if (Index < 0 || Index > Count(S)) Index = Count(S);
    S->Items.Insert(static_cast<size_t>(Index), std::move(it));
    // Selection, caret and anchor keep naming the same rows as before, which move down by one when
    // they lie at or after the new row. A value of -1 is never reached by a valid index and stays.
    if (S->Cur >= Index) ++S->Cur;
    // The caret is 0 even in an empty list, so the count test keeps it on row 0 when the first row
    // arrives.
    if (S->Caret >= Index && Count(S) > 1) ++S->Caret;
    if (S->Anchor >= Index) ++S->Anchor;
    // Measuring has to follow the insertion, because MeasureItem reads the row's data and stores
    // the height in the row.
    if ((StyleOf(Wnd) & LBS_OWNERDRAWVARIABLE) != 0) MeasureItem(Wnd, S, Index);
    UpdateScrollBar(Wnd, S);
    InvalidateList(Wnd);
    return Index;
}

// Tells the owner of an owner-drawn list that a row is going, so that it can release what the
// row's data refers to. It must run while the row is still in Items, since it reads the data from
// there.
void DeleteItemData(HWND Wnd, TListState* S, int I) {
    if (!ListOwnerDraw(Wnd)) return;
    DELETEITEMSTRUCT dis;
    dis.CtlType = OwnerDrawType(S);
    dis.CtlID = ControlId(ControlWnd(Wnd, S));
    dis.itemID = static_cast<UINT>(I);
    dis.hwndItem = ControlWnd(Wnd, S);
    dis.itemData = S->Items[static_cast<size_t>(I)].Data;
    HWND owner = OwnerWindow(Wnd, S);
    if (owner != nullptr)
        Windows::SendMessage(owner, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

LRESULT DeleteItem(HWND Wnd, TListState* S, int I) {
    if (I < 0 || I >= Count(S)) return LB_ERR;
    DeleteItemData(Wnd, S, I);
    // The owner may have destroyed the window while handling the message. The state goes with the
    // window, so nothing in S may be used after that.
    if (!Windows::IsWindow(Wnd)) return LB_ERR;
    S->Items.Erase(static_cast<size_t>(I));
    // Deleting the selected row leaves no selection rather than selecting a neighbour; a selection
    // further down moves up with its row.
    if (S->Cur == I)
        S->Cur = -1;
    else if (S->Cur > I)
        --S->Cur;
    // The caret follows its row when an earlier one is deleted, and steps back when the last row
    // goes: with 5 rows and the caret on 4, deleting row 4 leaves it on 3. If its own row goes
    // from the middle, it stays on the one that moves up.
    if (S->Caret > I || S->Caret >= Count(S)) S->Caret = std::max(0, S->Caret - 1);
    if (S->Anchor >= Count(S)) S->Anchor = Count(S) - 1;
    // Fewer rows can lower the highest allowed top row, and without the clamp the view could start
    // past the last page.
    S->Top = std::clamp(S->Top, 0, MaxTop(Wnd, S));
    UpdateScrollBar(Wnd, S);
    InvalidateList(Wnd);
    return Count(S);
}

void ResetContent(HWND Wnd, TListState* S) {
    // Goes from the last row to the first and reports each while it is still stored. The rows are
    // dropped together afterwards, so the indices sent to the owner remain valid throughout.
    for (int i = Count(S) - 1; i >= 0; --i) {
        DeleteItemData(Wnd, S, i);
        if (!Windows::IsWindow(Wnd)) return;
    }
    S->Items.Clear();
    S->Cur = -1;
    S->Caret = 0;
    S->Anchor = -1;
    S->Top = 0;
    S->XOffset = 0;
    UpdateScrollBar(Wnd, S);
    InvalidateList(Wnd);
}

int FindString(HWND Wnd, TListState* S, int Start, const char* Text, bool Exact) {
    if (Text == nullptr || Count(S) == 0) return static_cast<int>(LB_ERR);
    std::string t = Text;
    int n = Count(S);
    // The search begins after Start and wraps round, so Start itself is tried last: with 5 rows
    // and Start 2 the order is 3, 4, 0, 1, 2. Start -1, or one out of range, begins at row 0.
    int first = Start < -1 || Start >= n ? 0 : Start + 1;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        const TItem& it = S->Items[static_cast<size_t>(i)];
        if (!HasStrings(Wnd)) {
            if (it.Data == reinterpret_cast<uintptr_t>(Text)) return i;
            continue;
        }
        if (Exact) {
            if (CompareText(it.Text, t) == 0) return i;
        } else if (it.Text.size() >= t.size() && CompareText(it.Text.substr(0, t.size()), t) == 0) {
            return i;
        }
    }
    return static_cast<int>(LB_ERR);
}

void Paint(HWND Wnd, TListState* S, HDC DC) {
    TRect c = ClientOf(Wnd);
    HGDIOBJ oldFont = Windows::SelectObject(DC, FontOrDefault(S->Font));
    HWND colorWnd = ControlWnd(Wnd, S);
    HBRUSH bg =
        CtlColor(colorWnd, DC, WM_CTLCOLORLISTBOX, S->InCombo ? Windows::GetParent(S->Combo) : nullptr);
    // The colours that the parent chose in CtlColor are read back and kept, because drawing a row
    // changes them in the device context.
    COLORREF textColor = Windows::GetTextColor(DC), backColor = Windows::GetBkColor(DC);
    bool enabled = Windows::IsWindowEnabled(Wnd);
    bool owner = ListOwnerDraw(Wnd);
    int y = 0;
    for (int i = S->Top; i < Count(S) && y < c.Bottom; ++i) {
        TRect r = ItemRect(Wnd, S, i);
        y = r.Bottom;
        TRect clip;
        if (!IntersectRect(clip, r, c)) continue;
        // A list with LBS_NOSEL never shows a highlight, even if a message has set a selection. A
        // combo's list shows no focus rectangle.
        bool sel = IsSelected(Wnd, S, i) && !NoSel(Wnd);
        bool focus = S->Focused && i == S->Caret && !S->InCombo;
        const TItem& it = S->Items[static_cast<size_t>(i)];
        if (owner) {
            DRAWITEMSTRUCT dis;
            dis.CtlType = OwnerDrawType(S);
            dis.CtlID = ControlId(colorWnd);
            dis.itemID = static_cast<UINT>(i);
            // The owner is asked to draw the whole row each time; selection, focus and disabled
            // state arrive only as flags. In a combo's list the control named is the combo box.
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState =
                (sel ? ODS_SELECTED : 0u) | (focus ? ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED);
            dis.hwndItem = colorWnd;
            dis.hDC = DC;
            dis.rcItem = r;
            dis.itemData = it.Data;
            // The owner draws on the colours the list asked for.
            Windows::SetTextColor(DC, textColor);
            Windows::SetBkColor(DC, backColor);
            HWND ow = OwnerWindow(Wnd, S);
            if (ow != nullptr)
                Windows::SendMessage(ow, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            if (!Windows::IsWindow(Wnd)) return;
            continue;
        }
        // The row is filled before its text is drawn because the text uses a transparent
        // background and would otherwise land on top of the old contents.
        Windows::FillRect(DC, &r, sel ? Windows::GetSysColorBrush(COLOR_HIGHLIGHT) : bg);
        Windows::SetBkMode(DC, TRANSPARENT);
        // Grey for a disabled list takes precedence over the highlight text colour, though a
        // selected row keeps its highlight background.
        Windows::SetTextColor(DC, !enabled ? Windows::GetSysColor(COLOR_GRAYTEXT)
                                  : sel    ? Windows::GetSysColor(COLOR_HIGHLIGHTTEXT)
                                           : textColor);
        if ((StyleOf(Wnd) & LBS_USETABSTOPS) != 0) {
            const std::vector<int>& stops = S->TabStops;
            // The tab origin is the same as the start of the text, so the stops move with the row
            // when the list is scrolled sideways.
            Windows::TabbedTextOut(DC, r.Left + 2, r.Top, it.Text.c_str(), static_cast<int>(it.Text.size()),
                                   static_cast<int>(stops.size()), stops.empty() ? nullptr : stops.data(),
                                   r.Left + 2);
        } else {
            Windows::ExtTextOut(DC, r.Left + 2, r.Top, ETO_CLIPPED, &r, it.Text.c_str(),
                                static_cast<UINT>(it.Text.size()), nullptr);
        }
        if (focus) Windows::DrawFocusRect(DC, &r);
    }
    if (y < c.Bottom) {
        TRect rest{c.Left, std::max(y, c.Top), c.Right, c.Bottom};
        Windows::FillRect(DC, &rest, bg);
    }
    // With no rows the loop above has nothing to draw the focus on, so the place of the first row
    // stands in for it.
    if (Count(S) == 0 && S->Focused && !S->InCombo) {
        TRect r{c.Left, c.Top, c.Right, c.Top + S->ItemHeight};
        if (!owner) {
            Windows::DrawFocusRect(DC, &r);
        } else if (HWND ow = OwnerWindow(Wnd, S); ow != nullptr) {
            // An empty owner-drawn list asks its owner for the focus of a row that is not there.
            DRAWITEMSTRUCT dis;
            dis.CtlType = OwnerDrawType(S);
            dis.CtlID = ControlId(colorWnd);
            dis.itemID = static_cast<UINT>(-1);
            dis.itemAction = ODA_FOCUS;
            dis.itemState = ODS_FOCUS | (enabled ? 0u : ODS_DISABLED);
            dis.hwndItem = colorWnd;
            dis.hDC = DC;
            dis.rcItem = r;
            dis.itemData = 0;
            Windows::SendMessage(ow, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            if (!Windows::IsWindow(Wnd)) return;
        }
    }
    Windows::SelectObject(DC, oldFont);
}

// A selection made by the user: single selection moves to I; multiple and extended selection follow
// their rules (Shift and Ctrl with the extended kind).
void UserSelect(HWND Wnd, TListState* S, int I, bool Shift, bool Ctrl, bool Toggle) {
    if (I < 0 || I >= Count(S) || NoSel(Wnd)) return;
    // Moving to the row already selected sends no notification. The notification comes last, after
    // caret and scrolling, because the owner may destroy the list while handling it.
    if (!MultiSel(Wnd)) {
        bool changed = S->Cur != I;
        SetCur(Wnd, S, I);
        SetCaret(Wnd, S, I);
        EnsureVisible(Wnd, S, I);
        if (changed) NotifyOwner(Wnd, S, LBN_SELCHANGE);
        return;
    }
    // Without Toggle only the caret moves, as when a typed character finds a row; a click or the
    // space bar passes Toggle.
    if (!Extended(Wnd)) {
        SetCaret(Wnd, S, I);
        if (Toggle) SetItemSelected(Wnd, S, I, !S->Items[static_cast<size_t>(I)].Selected);
        EnsureVisible(Wnd, S, I);
        if (Toggle) NotifyOwner(Wnd, S, LBN_SELCHANGE);
        return;
    }
    if (Shift) {
        // The first range starts at the caret and later ones keep the same anchor. With anchor 2,
        // Shift on row 5 selects 2 to 5, and Shift on row 0 then selects 0 to 2. Holding Ctrl as
        // well keeps the rows outside the range.
        if (S->Anchor < 0) S->Anchor = S->Caret;
        SelectRange(Wnd, S, S->Anchor, I, !Ctrl);
    } else if (Ctrl) {
        // Ctrl changes one row, leaves the others alone and makes that row the start of the next
        // range.
        if (Toggle) SetItemSelected(Wnd, S, I, !S->Items[static_cast<size_t>(I)].Selected);
        S->Anchor = I;
    } else {
        SelectRange(Wnd, S, I, I, true);
        S->Anchor = I;
    }
    // The caret may move only now, since the Shift case above can take the anchor from its old
    // position.
    SetCaret(Wnd, S, I);
    EnsureVisible(Wnd, S, I);
    NotifyOwner(Wnd, S, LBN_SELCHANGE);
}

void KeyDown(HWND Wnd, TListState* S, WPARAM Key) {
    if (Count(S) == 0) return;
    bool shift = Windows::GetKeyState(VK_SHIFT) < 0, ctrl = Windows::GetKeyState(VK_CONTROL) < 0;
    // Multiple and extended lists move from the caret, single ones from the selected row. With
    // nothing selected, from is -1 and the first arrow key selects row 0.
    int from = MultiSel(Wnd) ? S->Caret : (S->Cur < 0 ? -1 : S->Cur);
    int to = from;
    switch (Key) {
    case VK_UP:
    case VK_LEFT: {
        // Left and right act like up and down, except in a multi-column list, where they jump by a
        // full column to the same row beside it.
        const int step = Key == VK_LEFT && MultiColumn(Wnd) ? RowsPerColumn(Wnd, S) : 1;
        to = from < 0 ? 0 : std::max(0, from - step);
        break;
    }
    case VK_DOWN:
    case VK_RIGHT: {
        const int step = Key == VK_RIGHT && MultiColumn(Wnd) ? RowsPerColumn(Wnd, S) : 1;
        to = from < 0 ? 0 : std::min(Count(S) - 1, from + step);
        break;
    }
    case VK_PRIOR:
        // Moves one row less than a page so that one row stays in view as a link: with a page of
        // 4, row 10 goes to 7, and page down goes to 13.
        to = std::max(0, (from < 0 ? 0 : from) - (PageSize(Wnd, S) - 1));
        break;
    case VK_NEXT:
        to = std::min(Count(S) - 1, (from < 0 ? 0 : from) + (PageSize(Wnd, S) - 1));
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = Count(S) - 1;
        break;
    case VK_SPACE:
        // Passing Ctrl and Toggle flips the caret row alone, so in an extended list the rest of
        // the selection survives.
        if (MultiSel(Wnd)) UserSelect(Wnd, S, S->Caret, false, true, true);
        return;
    default:
        return;
    }
    // In the simple multiple kind the movement keys carry only the caret; selecting is left to the
    // space bar. The extended kind does the same below while Ctrl is held without Shift.
    if (MultiSel(Wnd) && !Extended(Wnd)) {
        SetCaret(Wnd, S, to);
        EnsureVisible(Wnd, S, to);
        return;
    }
    if (Extended(Wnd) && ctrl && !shift) {
        SetCaret(Wnd, S, to);
        EnsureVisible(Wnd, S, to);
        return;
    }
    UserSelect(Wnd, S, to, shift, false, false);
}

void FontChanged(HWND Wnd, TListState* S) {
    // An owner-drawn list keeps the height its owner gave, so a new font changes row heights only
    // when the list draws its own text.
    if (!ListOwnerDraw(Wnd)) S->ItemHeight = FontHeight(FontOrDefault(S->Font));
    UpdateScrollBar(Wnd, S);
    InvalidateList(Wnd);
}

// Makes the selection follow the mouse without notifying anyone. The button-up handling in
// ListProc reports the result once.
void TrackTo(HWND Wnd, TListState* S, TPoint P) {
    bool outside = false;
    int i = ItemFromPoint(Wnd, S, P, outside);
    if (i < 0) return;
    if (S->InCombo) {
        // Points beside the dropped list, or on the empty space under its last row, change
        // nothing. Above or below it, each mouse move scrolls by one row and the selection goes
        // along.
        if (!outside || (P.Y < 0 || P.Y >= ClientOf(Wnd).Height())) {
            if (P.Y < 0 && S->Top > 0) SetTop(Wnd, S, S->Top - 1);
            if (P.Y >= ClientOf(Wnd).Height()) SetTop(Wnd, S, S->Top + 1);
            if (S->Cur != i) {
                SetCur(Wnd, S, i);
                SetCaret(Wnd, S, i);
                S->TrackingSelectionChanged = true;
            }
        }
        return;
    }
    if (!MultiSel(Wnd)) {
        if (S->Cur != i) {
            SetCur(Wnd, S, i);
            SetCaret(Wnd, S, i);
            // This is what scrolls a plain list during a drag: a point beyond the edge gives a
            // hidden row, which is then brought into view.
            EnsureVisible(Wnd, S, i);
            S->TrackingSelectionChanged = true;
        }
    } else if (Extended(Wnd)) {
        if (S->Caret != i) {
            // The range runs from the anchor to the row under the mouse. Rows outside it are
            // cleared unless Ctrl is down, so a Ctrl drag adds to the selection.
            SelectRange(Wnd, S, S->Anchor < 0 ? i : S->Anchor, i, Windows::GetKeyState(VK_CONTROL) >= 0);
            SetCaret(Wnd, S, i);
            EnsureVisible(Wnd, S, i);
            S->TrackingSelectionChanged = true;
        }
    }
}

// The thumb's position: while the thumb is dragged, where the bar has it; at the end of a drag (or
// from a program) the position the message carries.
int ThumbPos(HWND Wnd, int Bar, WPARAM WParam) {
    // The message carries only 16 bits, so a position above 65535 would be cut off; the tracking
    // position read from the bar is a full int.
    if (LOWORD(WParam) != SB_THUMBTRACK) return HIWORD(WParam);
    SCROLLINFO si;
    si.fMask = SIF_TRACKPOS;
    Windows::GetScrollInfo(Wnd, Bar, si);
    return si.nTrackPos;
}

void ScrollColumns(HWND Wnd, TListState* S, int Code, int Pos) {
    // Steps are whole columns expressed in rows, because Top counts rows while the horizontal bar
    // counts columns.
    const int rows = RowsPerColumn(Wnd, S), page = VisibleColumns(Wnd, S) * rows;
    switch (Code) {
    case SB_LINELEFT:
        SetTop(Wnd, S, S->Top - rows);
        break;
    case SB_LINERIGHT:
        SetTop(Wnd, S, S->Top + rows);
        break;
    case SB_PAGELEFT:
        SetTop(Wnd, S, S->Top - page);
        break;
    case SB_PAGERIGHT:
        SetTop(Wnd, S, S->Top + page);
        break;
    case SB_LEFT:
        SetTop(Wnd, S, 0);
        break;
    case SB_RIGHT:
        SetTop(Wnd, S, MaxTop(Wnd, S));
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The two parts are packed again for ThumbPos, which expects the message's form. Its
        // answer is a column, so position 3 with 7 rows per column gives Top 21.
        SetTop(Wnd, S, ThumbPos(Wnd, SB_HORZ, MAKEWPARAM(Code, Pos)) * rows);
        break;
    default:
        break;
    }
}

LRESULT ListProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, bool ComboList) {
    TListState* s = ListStates.Get(Wnd);
    if (s == nullptr) {
        // Messages that come before WM_NCCREATE or after the state has been removed get default
        // handling.
        if (Msg != WM_NCCREATE) return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
        s = ListStates.Create(Wnd);
        s->InCombo = ComboList;
        if (auto* cs = reinterpret_cast<const CREATESTRUCT*>(LParam); cs != nullptr) {
            // The requested bars are remembered here, and UpdateScrollBar goes by these flags
            // rather than by the window's current style.
            s->WantsVScroll = (cs->style & WS_VSCROLL) != 0;
            s->WantsHScroll = (cs->style & WS_HSCROLL) != 0;
        }
        if (ComboList) {
            auto* cs = reinterpret_cast<const CREATESTRUCT*>(LParam);
            // The combo box hands over its own handle as the creation parameter.
            s->Combo = cs != nullptr ? static_cast<HWND>(cs->lpCreateParams) : nullptr;
        }
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    }
    switch (Msg) {
    case WM_CREATE:
        // A fixed-height owner-drawn list asks once for the common height. Variable heights are
        // asked for row by row at insertion, and the other lists take theirs from the font.
        if ((StyleOf(Wnd) & LBS_OWNERDRAWFIXED) != 0)
            MeasureItem(Wnd, s, -1);
        else
            FontChanged(Wnd, s);
        UpdateScrollBar(Wnd, s);
        return 0;
    case WM_NCDESTROY: {
        // The combo's handle is copied first because removing the state ends access to it, and the
        // combo is told only after the list's state is gone.
        HWND combo = s->InCombo ? s->Combo : nullptr;
        ListStates.Remove(Wnd);
        if (combo != nullptr) ComboListDestroyed(combo, Wnd);
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    }
    case WM_DESTROY:
        // The rows go here rather than at WM_NCDESTROY so that the owner receives its delete
        // messages while the window and its state still exist.
        ResetContent(Wnd, s);
        return 0;
    case WM_GETDLGCODE:
        // In a dialog this sends the arrow keys and typed characters to the list instead of
        // letting the dialog use them for moving between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        s->Font = reinterpret_cast<HFONT>(WParam);
        Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
        FontChanged(Wnd, s);
        return 0;
    case WM_SETREDRAW: {
        // The redraw switch lives in the window's style as LBS_NOREDRAW. While it is set,
        // InvalidateList and UpdateScrollBar do nothing, so many insertions cost one refresh at
        // the end.
        SetStyleBits(Wnd, LBS_NOREDRAW, WParam == 0);
        if (WParam != 0) {
            UpdateScrollBar(Wnd, s);
            InvalidateList(Wnd);
        }
        return 0;
    }
    case WM_SIZE:
        // A taller window shows more rows and lowers the highest top row; without the clamp, blank
        // space would open under the last row.
        s->Top = std::clamp(s->Top, 0, MaxTop(Wnd, s));
        UpdateScrollBar(Wnd, s);
        InvalidateList(Wnd);
        return 0;
    case WM_ENABLE:
        InvalidateList(Wnd);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as handled and leaves the filling to Paint, which avoids a flash
        // between erasing and drawing.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(Wnd, WParam, [&](HDC DC) { Paint(Wnd, s, DC); });
    case WM_SETFOCUS:
        s->Focused = true;
        InvalidateItem(Wnd, s, s->Caret);
        // InvalidateItem ignores a caret that has no row, so an empty list is repainted whole to
        // show or remove its focus rectangle.
        if (Count(s) == 0) InvalidateList(Wnd);
        NotifyOwner(Wnd, s, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->Focused = false;
        InvalidateItem(Wnd, s, s->Caret);
        if (Count(s) == 0) InvalidateList(Wnd);
        NotifyOwner(Wnd, s, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        TPoint p = LParamToPoint(LParam);
        if (s->InCombo) {
            // A press outside the dropped list closes it; inside, the list follows the mouse.
            if (!InClient(Wnd, p)) {
                Windows::SendMessage(s->Combo, CB_SHOWDROPDOWN, 0, 0);
                return 0;
            }
            s->Tracking = true;
            TrackTo(Wnd, s, p);
            return 0;
        }
        if (Windows::GetFocus() != Wnd) Windows::SetFocus(Wnd);
        // Changing the focus runs handlers in other windows, which may have destroyed this one.
        if (!Windows::IsWindow(Wnd)) return 0;
        bool outside = false;
        int i = ItemFromPoint(Wnd, s, p, outside);
        if (i >= 0 && !outside) {
            bool shift = (WParam & MK_SHIFT) != 0, ctrl = (WParam & MK_CONTROL) != 0;
            // Toggle is set for each click in the simple multiple kind and for Ctrl clicks in the
            // extended kind, never for single selection.
            UserSelect(Wnd, s, i, shift, ctrl, MultiSel(Wnd) && (ctrl || !Extended(Wnd)));
            if (!Windows::IsWindow(Wnd)) return 0;
            if (Msg == WM_LBUTTONDBLCLK) NotifyOwner(Wnd, s, LBN_DBLCLK);
        }
        if (!Windows::IsWindow(Wnd)) return 0;
        // The press has already been reported by UserSelect, so the change flag is cleared
        // afterwards and covers only what the drag does. The simple multiple kind does not follow
        // the mouse.
        s->Tracking = !MultiSel(Wnd) || Extended(Wnd);
        s->TrackingSelectionChanged = false;
        if (s->Tracking) Windows::SetCapture(Wnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        // A dropped combo list highlights the row under the mouse even with no button pressed.
        if (s->Tracking || (s->InCombo && Windows::IsWindowVisible(Wnd)))
            TrackTo(Wnd, s, LParamToPoint(LParam));
        return 0;
    case WM_LBUTTONUP:
        if (s->InCombo) {
            // Cleared before the message goes out, because the combo box may close the list in
            // response; the state is not used after that. Releasing outside the list accepts
            // nothing.
            s->Tracking = false;
            if (InClient(Wnd, LParamToPoint(LParam)) && s->Cur >= 0)
                Windows::SendMessage(s->Combo, WM_COMMAND, MAKEWPARAM(0, CBN_SELENDOK),
                                     reinterpret_cast<LPARAM>(Wnd));
            return 0;
        }
        if (s->Tracking) {
            // Tracking ends before the capture is released, since the release itself sends
            // WM_CAPTURECHANGED to this window.
            s->Tracking = false;
            if (Windows::GetCapture() == Wnd) Windows::ReleaseCapture();
            if (s->TrackingSelectionChanged) {
                s->TrackingSelectionChanged = false;
                NotifyOwner(Wnd, s, LBN_SELCHANGE);
            }
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (!s->InCombo) s->Tracking = false;
        return 0;
    case WM_MOUSEACTIVATE:
        // Clicking the dropped list must not activate it, or the focus would leave the combo box.
        if (s->InCombo) return MA_NOACTIVATE;
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    case WM_KEYDOWN:
        KeyDown(Wnd, s, WParam);
        return 0;
    case WM_CHAR: {
        // A typed character moves to the next row starting with it.
        if (!HasStrings(Wnd) || WParam < 32) return 0;
        char ch[2] = {static_cast<char>(WParam), 0};
        // The search starts after the current row, so typing the same letter repeatedly steps
        // through the rows that begin with it and wraps round at the end.
        int i = FindString(Wnd, s, MultiSel(Wnd) ? s->Caret : s->Cur, ch, false);
        if (i >= 0) UserSelect(Wnd, s, i, false, false, false);
        return 0;
    }
    case WM_VSCROLL: {
        int code = LOWORD(WParam);
        switch (code) {
        case SB_LINEUP:
            SetTop(Wnd, s, s->Top - 1);
            break;
        case SB_LINEDOWN:
            SetTop(Wnd, s, s->Top + 1);
            break;
        case SB_PAGEUP:
            SetTop(Wnd, s, s->Top - PageSize(Wnd, s));
            break;
        case SB_PAGEDOWN:
            SetTop(Wnd, s, s->Top + PageSize(Wnd, s));
            break;
        case SB_TOP:
            SetTop(Wnd, s, 0);
            break;
        case SB_BOTTOM:
            // Count is one past the last row; SetTop clamps it to the start of the last page.
            SetTop(Wnd, s, Count(s));
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            SetTop(Wnd, s, ThumbPos(Wnd, SB_VERT, WParam));
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_HSCROLL: {
        if (MultiColumn(Wnd)) {
            ScrollColumns(Wnd, s, LOWORD(WParam), HIWORD(WParam));
            return 0;
        }
        int code = LOWORD(WParam), w = ClientOf(Wnd).Width(), x = s->XOffset;
        switch (code) {
        case SB_LINELEFT:
            x -= 8;
            break;
        case SB_LINERIGHT:
            x += 8;
            break;
        case SB_PAGELEFT:
            x -= w;
            break;
        case SB_PAGERIGHT:
            x += w;
            break;
        case SB_LEFT:
            x = 0;
            break;
        case SB_RIGHT:
            x = s->HorzExtent;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            x = ThumbPos(Wnd, SB_HORZ, WParam);
            break;
        default:
            break;
        }
        // The offset stops where the right end of the extent meets the edge of the client area: an
        // extent of 300 in a width of 200 allows at most 100. When everything fits, only 0 is
        // left.
        x = std::clamp(x, 0, std::max(0, s->HorzExtent - w));
        if (x != s->XOffset) {
            s->XOffset = x;
            InvalidateList(Wnd);
            UpdateScrollBar(Wnd, s);
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        int delta = GET_WHEEL_DELTA_WPARAM(WParam);
        // One wheel notch is 120 units and moves three rows, with a positive delta going up.
        // Multiplying before dividing keeps partial notches useful: a delta of 40 gives one row.
        SetTop(Wnd, s, s->Top - 3 * delta / static_cast<int>(WHEEL_DELTA));
        return 0;
    }
    case LB_ADDSTRING:
        return InsertItem(Wnd, s, -1, LParam, (StyleOf(Wnd) & LBS_SORT) != 0);
    case LB_INSERTSTRING:
        // Inserts exactly where asked, even in a list with LBS_SORT. The cast through intptr_t
        // keeps an index of -1 negative, which appends the row.
        return InsertItem(Wnd, s, static_cast<int>(static_cast<intptr_t>(WParam)), LParam, false);
    case LB_DELETESTRING:
        return DeleteItem(Wnd, s, static_cast<int>(static_cast<intptr_t>(WParam)));
    case LB_RESETCONTENT:
        ResetContent(Wnd, s);
        return LB_OKAY;
    case LB_GETCOUNT:
        return Count(s);
    case LB_GETTEXT: {
        int i = static_cast<int>(static_cast<intptr_t>(WParam));
        if (i < 0 || i >= Count(s) || LParam == 0) return LB_ERR;
        const TItem& it = s->Items[static_cast<size_t>(i)];
        if (!HasStrings(Wnd)) {
            std::memcpy(reinterpret_cast<void*>(LParam), &it.Data, sizeof it.Data);
            return static_cast<LRESULT>(sizeof it.Data);
        }
        // The terminating zero is copied too, but the length returned here and by LB_GETTEXTLEN
        // leaves it out, so the caller's buffer needs one byte more than that length.
        std::memcpy(reinterpret_cast<char*>(LParam), it.Text.c_str(), it.Text.size() + 1);
        return static_cast<LRESULT>(it.Text.size());
    }
    case LB_GETTEXTLEN: {
        int i = static_cast<int>(static_cast<intptr_t>(WParam));
        if (i < 0 || i >= Count(s)) return LB_ERR;
        return HasStrings(Wnd) ? static_cast<LRESULT>(s->Items[static_cast<size_t>(i)].Text.size())
                               : static_cast<LRESULT>(sizeof(uintptr_t));
    }
    case LB_SETCURSEL: {
        if (MultiSel(Wnd)) return LB_ERR;
        int i = static_cast<int>(static_cast<intptr_t>(WParam));
        // An index out of range also clears the selection. Asking for -1 clears it too and returns
        // LB_ERR, although the request was carried out.
        if (i < -1 || i >= Count(s)) {
            SetCur(Wnd, s, -1);
            return LB_ERR;
        }
        SetCur(Wnd, s, i);
        if (i >= 0) {
            SetCaret(Wnd, s, i);
            EnsureVisible(Wnd, s, i);
        }
        return i < 0 ? LB_ERR : i;
    }
    case LB_GETCURSEL:
        if (MultiSel(Wnd)) return s->Caret < Count(s) ? s->Caret : LB_ERR;
        return s->Cur;
    case LB_SETSEL: {
        if (!MultiSel(Wnd)) return LB_ERR;
        int i = static_cast<int>(LParam);
        // The row comes in LParam and the new state in WParam; row -1 applies the state to the
        // whole list.
        if (i == -1) {
            for (int k = 0; k < Count(s); ++k)
                SetItemSelected(Wnd, s, k, WParam != 0);
            return LB_OKAY;
        }
        if (i < 0 || i >= Count(s)) return LB_ERR;
        SetItemSelected(Wnd, s, i, WParam != 0);
        return LB_OKAY;
    }
    case LB_GETSEL: {
        int i = static_cast<int>(static_cast<intptr_t>(WParam));
        if (i < 0 || i >= Count(s)) return LB_ERR;
        return IsSelected(Wnd, s, i) ? 1 : 0;
    }
    case LB_GETSELCOUNT: {
        if (!MultiSel(Wnd)) return LB_ERR;
        LRESULT n = 0;
        s->Items.ForEach([&n](const TItem& it) { n += it.Selected ? 1 : 0; });
        return n;
    }
    case LB_GETSELITEMS: {
        if (!MultiSel(Wnd)) return LB_ERR;
        auto* out = reinterpret_cast<int*>(LParam);
        int n = 0;
        // WParam is the room in the caller's array, and the loop stops when it is full. Without an
        // array the rows are only counted, up to the same limit.
        for (int i = 0; i < Count(s) && n < static_cast<int>(WParam); ++i)
            if (s->Items[static_cast<size_t>(i)].Selected) {
                if (out != nullptr) out[n] = i;
                ++n;
            }
        return n;
    }
    case LB_SELITEMRANGE: {
        if (!MultiSel(Wnd)) return LB_ERR;
        // Both ends share one LParam at 16 bits each, so rows above 65535 can be reached only with
        // LB_SELITEMRANGEEX.
        int a = LOWORD(static_cast<uintptr_t>(LParam)), b = HIWORD(static_cast<uintptr_t>(LParam));
        if (a > b) std::swap(a, b);
        for (int i = a; i <= b && i < Count(s); ++i)
            SetItemSelected(Wnd, s, i, WParam != 0);
        return LB_OKAY;
    }
    case LB_SELITEMRANGEEX: {
        if (!MultiSel(Wnd)) return LB_ERR;
        int a = static_cast<int>(static_cast<intptr_t>(WParam)), b = static_cast<int>(LParam);
        // The order of the ends carries the meaning: 2 and 5 select rows 2 to 5, while 5 and 2
        // deselect them. It must be read before the swap.
        bool sel = a <= b;
        if (a > b) std::swap(a, b);
        for (int i = std::max(0, a); i <= b && i < Count(s); ++i)
            SetItemSelected(Wnd, s, i, sel);
        return LB_OKAY;
    }
    case LB_SETCARETINDEX: {
        int i = static_cast<int>(static_cast<intptr_t>(WParam));
        if (i < 0 || i >= Count(s)) return LB_ERR;
        // In a single-selection list, caret and selection go together, so this selects the row as
        // well, without notifying the owner.
        if (!MultiSel(Wnd)) {
            SetCur(Wnd, s, i);
        }
        SetCaret(Wnd, s, i);
        if (LOWORD(static_cast<uintptr_t>(LParam)) == 0) EnsureVisible(Wnd, s, i);
        return LB_OKAY;
    }
    case LB_GETCARETINDEX:
        if (Count(s) == 0) return MultiSel(Wnd) ? 0 : LB_ERR;
        return MultiSel(Wnd) ? s->Caret : (s->Cur >= 0 ? s->Cur : s->Caret);
    case LB_SETANCHORINDEX:
        // Stored unchecked: a negative value makes the next Shift selection start at the caret,
        // and SelectRange touches only rows that exist.
        s->Anchor = static_cast<int>(static_cast<intptr_t>(WParam));
        return LB_OKAY;
    case LB_GETANCHORINDEX:
        return s->Anchor;
    case LB_SETTOPINDEX: {
        int i = static_cast<int>(static_cast<intptr_t>(WParam));
        if (i < 0 || (i >= Count(s) && Count(s) > 0)) return LB_ERR;
        SetTop(Wnd, s, i);
        return LB_OKAY;
    }
    case LB_GETTOPINDEX:
        return s->Top;
    case LB_GETITEMRECT: {
        int i = static_cast<int>(static_cast<intptr_t>(WParam));
        // Row 0 of an empty list is accepted and yields the place where the first row would
        // appear.
        if (LParam == 0 || i < 0 || (i >= Count(s) && !(i == 0 && Count(s) == 0))) return LB_ERR;
        *reinterpret_cast<TRect*>(LParam) = ItemRect(Wnd, s, i);
        return 1;
    }
    case LB_SETITEMHEIGHT: {
        int h = LOWORD(static_cast<uintptr_t>(LParam));
        if (h <= 0 || h > 255) return LB_ERR;
        int i = static_cast<int>(static_cast<intptr_t>(WParam));
        // With variable heights the row must exist and it alone changes; otherwise the index is
        // ignored and the common height is set.
        if ((StyleOf(Wnd) & LBS_OWNERDRAWVARIABLE) != 0) {
            if (i < 0 || i >= Count(s)) return LB_ERR;
            s->Items[static_cast<size_t>(i)].Height = h;
        } else {
            s->ItemHeight = h;
        }
        s->Top = std::clamp(s->Top, 0, MaxTop(Wnd, s));
        UpdateScrollBar(Wnd, s);
        InvalidateList(Wnd);
        return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
        return ItemHeightOf(Wnd, s, static_cast<int>(static_cast<intptr_t>(WParam)));
    case LB_SETITEMDATA: {
        int i = static_cast<int>(static_cast<intptr_t>(WParam));
        if (i < 0 || i >= Count(s)) return LB_ERR;
        s->Items[static_cast<size_t>(i)].Data = static_cast<uintptr_t>(LParam);
        return LB_OKAY;
    }
    case LB_GETITEMDATA: {
        int i = static_cast<int>(static_cast<intptr_t>(WParam));
        if (i < 0 || i >= Count(s)) return LB_ERR;
        return static_cast<LRESULT>(s->Items[static_cast<size_t>(i)].Data);
    }
    case LB_FINDSTRING:
        return FindString(Wnd, s, static_cast<int>(static_cast<intptr_t>(WParam)),
                          reinterpret_cast<const char*>(LParam), false);
    case LB_FINDSTRINGEXACT:
        return FindString(Wnd, s, static_cast<int>(static_cast<intptr_t>(WParam)),
                          reinterpret_cast<const char*>(LParam), true);
    case LB_SELECTSTRING: {
        int i = FindString(Wnd, s, static_cast<int>(static_cast<intptr_t>(WParam)),
                           reinterpret_cast<const char*>(LParam), false);
        if (i < 0) return LB_ERR;
        if (MultiSel(Wnd)) {
            // In a multiple list the row found is added to the selection and the others keep
            // theirs.
            SetItemSelected(Wnd, s, i, true);
            SetCaret(Wnd, s, i);
        } else {
            SetCur(Wnd, s, i);
            SetCaret(Wnd, s, i);
        }
        EnsureVisible(Wnd, s, i);
        return i;
    }
    case LB_ITEMFROMPOINT: {
        bool outside = false;
        int i = ItemFromPoint(Wnd, s, LParamToPoint(LParam), outside);
        // An empty list answers row 0 with the outside mark in the high word.
        if (i < 0) return static_cast<LRESULT>(MAKELONG(0, 1));
        return static_cast<LRESULT>(MAKELONG(static_cast<uint16_t>(i), outside ? 1 : 0));
    }
    case LB_SETHORIZONTALEXTENT:
        s->HorzExtent = static_cast<int>(WParam);
        // Once the content fits the client area there is nothing to scroll, so an old offset must
        // not keep the rows shifted.
        if (s->HorzExtent <= ClientOf(Wnd).Width()) s->XOffset = 0;
        if ((StyleOf(Wnd) & WS_HSCROLL) != 0 || s->HorzExtent > 0) UpdateScrollBar(Wnd, s);
        InvalidateList(Wnd);
        return 0;
    case LB_GETHORIZONTALEXTENT:
        return s->HorzExtent;
    case LB_SETCOLUMNWIDTH:
        s->ColumnWidth = static_cast<int>(WParam);
        // A new column width changes how many columns are visible and with it the highest allowed
        // top row.
        s->Top = std::clamp(s->Top, 0, MaxTop(Wnd, s));
        UpdateScrollBar(Wnd, s);
        InvalidateList(Wnd);
        return 0;
    case LB_SETTABSTOPS: {
        s->TabStops.clear();
        auto* stops = reinterpret_cast<const int*>(LParam);
        // Stops arrive in dialog units, a quarter of the average character width each: a stop of
        // 20 with characters 6 wide becomes 20 * 6 / 4 = 30 pixels.
        int dlu = std::max<int>(1, FontMetrics(FontOrDefault(s->Font)).tmAveCharWidth);
        for (WPARAM i = 0; i < WParam && stops != nullptr; ++i)
            s->TabStops.push_back(stops[i] * dlu / 4);
        InvalidateList(Wnd);
        return 1;
    }
    case LB_INITSTORAGE:
        // The rows live in blocks that grow as needed: room for the announced rows is always there.
        return static_cast<LRESULT>(s->Items.Size() + WParam);
    case LB_SETCOUNT:
        // Rows here always exist as stored items, so setting a bare count is refused.
        return LB_ERR;
    default:
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    }
}

} // namespace

LRESULT ListBoxWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    return ListProc(Wnd, Msg, WParam, LParam, false);
}

LRESULT ComboLBoxWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    return ListProc(Wnd, Msg, WParam, LParam, true);
}

// Lets other code get from a dropped list to its combo box. A plain list box, or a window without
// list state, gives null.
HWND ComboOfList(HWND List) {
    TListState* s = ListStates.Get(List);
    return s != nullptr && s->InCombo ? s->Combo : nullptr;
}

} // namespace Winctl
