// The StdCtrls unit: the list box over the "ListBox" class and the combo box over the "ComboBox" class,
// with the item lists that live in their windows.
#include "platform/gui/stdctrls.h"

#include "platform/gui/paintmarks.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>

using namespace Types;

namespace {

// Shared by the item lists and the list box for an index the window rejects. Being noreturn, it
// lets callers go straight on to use the result after the check without a branch of their own.
[[noreturn]] void IndexError(int Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// WM_MEASUREITEM for list and combo rows: every row is ItemHeight high, or with variable heights as
// Measure (index, height) sets it, at least one pixel.
template <typename F> void MeasureRow(TMessage& Message, int ItemHeight, bool Variable, F Measure) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
    if (mis == nullptr) return;
    mis->itemHeight = static_cast<UINT>(ItemHeight);
    // Only variable rows consult Measure, because for fixed rows itemID names no particular row.
    // Measure starts from ItemHeight, so a callback that does nothing keeps it. With ItemHeight
    // 16, a callback that sets 0 or -3 gives a row of 1, and a negative number never reaches the
    // unsigned itemHeight.
    if (Variable) {
        int h = ItemHeight;
        Measure(static_cast<int>(mis->itemID), h);
        mis->itemHeight = static_cast<UINT>(std::max(1, h));
    }
    Message.Result = 1;
}

} // namespace

// Paints one row for either control: it lends the message's device context to the canvas, sets up
// font, brush and colours, lets Draw do the content, and takes the context back. Canvas is usable
// for the row only between the two SetHandle calls, so Draw must do its painting before it
// returns.
void Stdctrls::DrawOwnerRow(
    TCanvas* Canvas, TWinControl* Control, const DRAWITEMSTRUCT& Dis,
    const std::function<void(int Index, const TRect& Rect, TOwnerDrawState State)>& Draw) {
    const TOwnerDrawState state = TOwnerDrawState::FromBits(Dis.itemState & 0xFFFF);
    Canvas->SetHandle(Dis.hDC);
    Canvas->SetFont(Control->GetFont());
    Canvas->SetBrush(Control->GetBrush());
    // Windows sends itemID as an unsigned -1 when there is no row, as in an empty list that has
    // the focus. The cast turns it back into a negative int, so the highlight is skipped and the
    // area below is only filled. The highlight colours follow SetFont and SetBrush, which would
    // otherwise replace them.
    if (static_cast<int>(Dis.itemID) >= 0 && state.Contains(odSelected)) {
        Canvas->GetBrush()->SetColor(clHighlight);
        Canvas->GetFont()->SetColor(clHighlightText);
    }
    if (static_cast<int>(Dis.itemID) >= 0)
        Draw(static_cast<int>(Dis.itemID), Dis.rcItem, state);
    else
        Canvas->FillRect(Dis.rcItem);
    // The focus rectangle comes after the content, since the row's fill would paint over it. It is
    // drawn for the empty case as well, so a focused control without items still shows its focus.
    if (state.Contains(odFocused)) {
        TRect r = Dis.rcItem;
        Windows::DrawFocusRect(Dis.hDC, &r);
    }
    // The context belongs to the sender of the message and is valid only while the message is
    // handled, so the canvas must not keep it.
    Canvas->SetHandle(nullptr);
}

// ---------------------------------------------------------------------------------------------------
// TListBoxStrings

int TListBoxStrings::GetCount() const {
    return static_cast<int>(Windows::SendMessage(FListBox->GetHandle(), LB_GETCOUNT, 0, 0));
}

// Asks for the length first and then for the text. A bad index raises EListError here, whereas the
// combo's Get returns an empty string.
AnsiString TListBoxStrings::Get(int Index) const {
    HWND h = FListBox->GetHandle();
    LRESULT len = Windows::SendMessage(h, LB_GETTEXTLEN, static_cast<WPARAM>(Index), 0);
    if (len == LB_ERR) IndexError(Index);
    // The length leaves out the closing null that LB_GETTEXT writes, so the buffer has one byte
    // more and resize cuts it off again. For "abc" the length is 3, the buffer 4 and the result 3.
    // If the second call fails, its negative result is clamped to 0 and gives an empty string.
    std::string s(static_cast<size_t>(len) + 1, '\0');
    if (len > 0)
        len = Windows::SendMessage(h, LB_GETTEXT, static_cast<WPARAM>(Index),
                                   reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(std::max<LRESULT>(len, 0)));
    return s;
}

// The object pointer is kept as the row's item data in the window. LB_ERR is -1, which is no real
// object address, so it can stand for a bad index; a row without an object gives null.
TObject* TListBoxStrings::GetObject(int Index) const {
    LRESULT r = Windows::SendMessage(FListBox->GetHandle(), LB_GETITEMDATA, static_cast<WPARAM>(Index), 0);
    if (r == LB_ERR) IndexError(Index);
    return reinterpret_cast<TObject*>(r);
}

void TListBoxStrings::PutObject(int Index, TObject* AObject) {
    // LB_SETITEMDATA takes an index of -1 as "all items", so without this test one call would
    // overwrite the object of every row.
    if (Index == -1) return;
    Windows::SendMessage(FListBox->GetHandle(), LB_SETITEMDATA, static_cast<WPARAM>(Index),
                         reinterpret_cast<LPARAM>(AObject));
}

// Returns the row where the window put the string, which in a sorted list need not be the last
// one. Both LB_ERR and LB_ERRSPACE are negative, so the one test covers a failed call and a lack
// of memory.
int TListBoxStrings::Add(const AnsiString& S) {
    LRESULT r =
        Windows::SendMessage(FListBox->GetHandle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(S.c_str()));
    if (r < 0) throw EOutOfResources("Unable to insert a line");
    return static_cast<int>(r);
}

// LB_INSERTSTRING puts the string exactly at Index and does not sort, even in a sorted list; -1
// appends it. Exchange and Move rely on that exact placing.
void TListBoxStrings::Insert(int Index, const AnsiString& S) {
    if (Windows::SendMessage(FListBox->GetHandle(), LB_INSERTSTRING, static_cast<WPARAM>(Index),
                             reinterpret_cast<LPARAM>(S.c_str())) < 0)
        throw EOutOfResources("Unable to insert a line");
}

void TListBoxStrings::Delete(int Index) {
    Windows::SendMessage(FListBox->GetHandle(), LB_DELETESTRING, static_cast<WPARAM>(Index), 0);
}

void TListBoxStrings::Exchange(int Index1, int Index2) {
    // Both strings, objects and selection flags are read before the first Delete, because that
    // call discards the row along with them. Each Delete is followed by an Insert at the same
    // index, so the rows between the two keep their positions.
    Classes::WithUpdate(*this, [&] {
        bool sel1 = FListBox->GetSelected(Index1), sel2 = FListBox->GetSelected(Index2);
        int itemIndex = FListBox->GetItemIndex();
        AnsiString s1 = Get(Index1), s2 = Get(Index2);
        TObject* o1 = GetObject(Index1);
        TObject* o2 = GetObject(Index2);
        Delete(Index1);
        Insert(Index1, s2);
        PutObject(Index1, o2);
        Delete(Index2);
        Insert(Index2, s1);
        PutObject(Index2, o1);
        // New rows arrive unselected, so the flags are set again, crosswise: the selection follows
        // the strings. The item index is put back as a position, so it does not follow them.
        if (FListBox->GetMultiSelect()) {
            FListBox->SetSelected(Index1, sel2);
            FListBox->SetSelected(Index2, sel1);
        }
        FListBox->SetItemIndex(itemIndex);
    });
}

// A start of -1 makes the window search from the first row to the end. The match is on the whole
// string and ignores case. No match gives LB_ERR, which is -1 and so serves directly as the "not
// found" result.
int TListBoxStrings::IndexOf(const AnsiString& S) const {
    return static_cast<int>(Windows::SendMessage(FListBox->GetHandle(), LB_FINDSTRINGEXACT,
                                                 static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(S.c_str())));
}

void TListBoxStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    // NewIndex counts in the list after the removal, so it is the row's final position. Moving 0
    // to 2 in A B C D leaves B C D after the Delete, and the Insert makes it B C A D.
    Classes::WithUpdate(*this, [&] {
        int itemIndex = FListBox->GetItemIndex();
        AnsiString s = Get(CurIndex);
        TObject* o = GetObject(CurIndex);
        Delete(CurIndex);
        Insert(NewIndex, s);
        PutObject(NewIndex, o);
        // Deleting the current row loses the current position, so it is set again at the new
        // place, but only if the moved row was the current one.
        if (itemIndex == CurIndex) FListBox->SetItemIndex(NewIndex);
    });
}

void TListBoxStrings::Clear() {
    Windows::SendMessage(FListBox->GetHandle(), LB_RESETCONTENT, 0, 0);
}

// Switches the window's painting off during a batch of changes and on again afterwards. What
// changed in between was not drawn, so the end of the batch needs the Refresh. Without a window
// there is no painting to hold back.
void TListBoxStrings::SetUpdateState(bool Updating) {
    if (!FListBox->HandleAllocated()) return;
    Windows::SendMessage(FListBox->GetHandle(), WM_SETREDRAW, Updating ? 0 : 1, 0);
    if (!Updating) FListBox->Refresh();
}

// ---------------------------------------------------------------------------------------------------
// TCustomListBox

const TMessageTable& TCustomListBox::ClassMessages() {
    // Built once, on the first call, and linked to the table of TWinControl, which is passed as
    // its parent.
    static const TMessageTable t(&TWinControl::ClassMessages(),
                                 {KELVOR_ON(CN_COMMAND, TCustomListBox::CNCommand),
                                  KELVOR_ON(CN_DRAWITEM, TCustomListBox::CNDrawItem),
                                  KELVOR_ON(CN_MEASUREITEM, TCustomListBox::CNMeasureItem),
                                  KELVOR_ON(CM_FONTCHANGED, TCustomListBox::CMFontChanged),
                                  KELVOR_ON(WM_LBUTTONDOWN, TCustomListBox::WMLButtonDown)});
    return t;
}

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner) {
    FControlStyle = {csSetCaption, csDoubleClicks, csOpaque};
    FWidth = 121;
    FHeight = 97;
    FTabStop = true;
    FParentColor = false;
    // The list object holds no strings itself: it gets the control and turns each call into a
    // message to the control's window. It must therefore not be used after the control is gone.
    FItems = std::make_unique<TListBoxStrings>(this);
    auto canvas = std::make_unique<TControlCanvas>();
    canvas->SetControl(this);
    FCanvas = std::move(canvas);
}

TCustomListBox::~TCustomListBox() {
    Destroying();
    // The window goes while this object is still complete. Once this body ends, the members are
    // destroyed and virtual calls reach only TWinControl, so messages sent during a later teardown
    // would miss this class's overrides.
    if (FHandle != nullptr) DestroyWindowHandle();
}

void TCustomListBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, "LISTBOX");
    // Indexed by FStyle, so the entries must stay in the order of TListBoxStyle: standard, fixed
    // owner-drawn, variable owner-drawn.
    static const DWORD styles[] = {0, LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE};
    DWORD select = FMultiSelect ? (FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL) : 0u;
    // LBS_HASSTRINGS makes the window keep the text even when rows are owner-drawn, which
    // TListBoxStrings::Get needs. Without LBS_NOTIFY the window would send no LBN_SELCHANGE or
    // LBN_DBLCLK and CNCommand would have nothing to act on. FExtendedSelect has an effect only
    // together with FMultiSelect, and the height flag is inverted because Windows names the
    // exception.
    Params.Style |= WS_HSCROLL | WS_VSCROLL | LBS_HASSTRINGS | LBS_NOTIFY | styles[FStyle] |
                    (FSorted ? LBS_SORT : 0u) | select | (FIntegralHeight ? 0u : LBS_NOINTEGRALHEIGHT) |
                    (FTabWidth != 0 ? LBS_USETABSTOPS : 0u);
    AddBorderStyle(Params, FBorderStyle);
    // Drops the full repaint on a change of height, and on a change of width too unless the
    // control is aligned right to left, where a new width moves the text.
    Params.WindowClass.style &= ~((UseRightToLeftAlignment() ? 0u : CS_HREDRAW) | CS_VREDRAW);
}

void TCustomListBox::CreateWnd() {
    // The wanted size is noted before the window exists, since a list box with integral height may
    // shrink itself to whole rows while it is created. SetWindowPos then asks for the noted size
    // again.
    int w = FWidth, h = FHeight;
    TWinControl::CreateWnd();
    Windows::SetWindowPos(GetHandle(), nullptr, FLeft, FTop, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    // With a count of 1, the single value is the distance between evenly spaced tab stops, in
    // dialog units rather than pixels. It takes effect only with LBS_USETABSTOPS, which
    // CreateParams adds under the same condition.
    if (FTabWidth != 0)
        Windows::SendMessage(GetHandle(), LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&FTabWidth));
    // Puts back what DestroyWnd saved. The strings must come first, because selection, top row and
    // item index all refer to rows that have to exist. The saved copies are then released, so that
    // they do not outlive this restore.
    if (FSaveItems) {
        FItems->Assign(FSaveItems.get());
        if (FMultiSelect)
            for (size_t i = 0; i < FSaveSelected.size(); ++i)
                if (FSaveSelected[i]) Windows::SendMessage(GetHandle(), LB_SETSEL, 1, static_cast<LPARAM>(i));
        SetTopIndex(FSaveTopIndex);
        SetItemIndex(FSaveItemIndex);
        FSaveItems.reset();
        FSaveSelected.clear();
    }
}

void TCustomListBox::DestroyWnd() {
    // Strings, objects and selection live in the window, so they are all read before
    // TWinControl::DestroyWnd removes it. An empty list saves nothing, and CreateWnd then finds no
    // FSaveItems and skips the restore.
    if (FItems->GetCount() > 0) {
        FSaveItems = std::make_unique<TStringList>();
        FSaveItems->Assign(FItems.get());
        FSaveTopIndex = GetTopIndex();
        FSaveItemIndex = GetItemIndex();
        FSaveSelected.clear();
        if (FMultiSelect)
            for (int i = 0; i < FItems->GetCount(); ++i)
                FSaveSelected.push_back(
                    Windows::SendMessage(GetHandle(), LB_GETSEL, static_cast<WPARAM>(i), 0) > 0);
    }
    TWinControl::DestroyWnd();
}

void TCustomListBox::WndProc(TMessage& Message) {
    TWinControl::WndProc(Message);
}

void TCustomListBox::WMLButtonDown(TWMMouse& Message) {
    InheritedMessage(Message.Message);
}

void TCustomListBox::SetItems(TStrings* Value) {
    const Paintcheck::TChangeScope change(this, "SetItems");
    FItems->Assign(Value);
}

// With multiple selection this is the row that has the caret, which need not be selected;
// otherwise it is the selected row, or -1 when there is none.
int TCustomListBox::GetItemIndex() {
    return static_cast<int>(
        Windows::SendMessage(GetHandle(), FMultiSelect ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
}

void TCustomListBox::SetItemIndex(int Value) {
    if (GetItemIndex() == Value) return;
    const Paintcheck::TChangeScope change(this, "SetItemIndex");
    Windows::SendMessage(GetHandle(), FMultiSelect ? LB_SETCARETINDEX : LB_SETCURSEL,
                         static_cast<WPARAM>(Value), 0);
}

void TCustomListBox::SetMultiSelect(bool Value) {
    if (FMultiSelect == Value) return;
    const Paintcheck::TChangeScope change(this, "SetMultiSelect");
    FMultiSelect = Value;
    // The selection mode is a window style read at creation, so the field is set first and the
    // window made again, with CreateParams picking up the new value. The setters for style,
    // sorting, height and border work the same way, and return early for an unchanged value to
    // avoid a needless rebuild.
    RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool Value) {
    if (FExtendedSelect == Value) return;
    const Paintcheck::TChangeScope change(this, "SetExtendedSelect");
    FExtendedSelect = Value;
    RecreateWnd();
}

bool TCustomListBox::GetSelected(int Index) {
    LRESULT r = Windows::SendMessage(GetHandle(), LB_GETSEL, static_cast<WPARAM>(Index), 0);
    if (r == LB_ERR) IndexError(Index);
    return r != 0;
}

void TCustomListBox::SetSelected(int Index, bool Value) {
    const Paintcheck::TChangeScope change(this, "SetSelected");
    // A multiple-selection list sets the flag of the one row and leaves the others alone. A
    // single-selection list has just one current row: true moves the selection to Index, and false
    // clears it only if Index is that row. With row 2 selected, clearing row 5 does nothing and
    // clearing row 2 gives -1.
    if (FMultiSelect) {
        if (Windows::SendMessage(GetHandle(), LB_SETSEL, Value ? 1 : 0, Index) == LB_ERR) IndexError(Index);
    } else if (Value) {
        SetItemIndex(Index);
    } else if (GetItemIndex() == Index) {
        SetItemIndex(-1);
    }
}

// The window counts only in multiple-selection mode; a single-selection list answers LB_ERR, so
// the result is -1 there.
int TCustomListBox::GetSelCount() {
    return static_cast<int>(Windows::SendMessage(GetHandle(), LB_GETSELCOUNT, 0, 0));
}

void TCustomListBox::SetSorted(bool Value) {
    if (FSorted == Value) return;
    const Paintcheck::TChangeScope change(this, "SetSorted");
    FSorted = Value;
    RecreateWnd();
}

int TCustomListBox::GetTopIndex() {
    return static_cast<int>(Windows::SendMessage(GetHandle(), LB_GETTOPINDEX, 0, 0));
}

void TCustomListBox::SetTopIndex(int Value) {
    const Paintcheck::TChangeScope change(this, "SetTopIndex");
    if (GetTopIndex() != Value)
        Windows::SendMessage(GetHandle(), LB_SETTOPINDEX, static_cast<WPARAM>(Value), 0);
}

void TCustomListBox::SetStyle(TListBoxStyle Value) {
    if (FStyle == Value) return;
    const Paintcheck::TChangeScope change(this, "SetStyle");
    FStyle = Value;
    RecreateWnd();
}

int TCustomListBox::GetItemHeight() {
    // A standard list sizes its rows from its font, so the height is measured on row 0. The
    // owner-drawn styles, and a control without a window, use the stored FItemHeight.
    if (HandleAllocated() && FStyle == lbStandard) {
        TRect r;
        Perform(LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r.Height();
    }
    return FItemHeight;
}

void TCustomListBox::SetItemHeight(int Value) {
    if (FItemHeight == Value || Value <= 0) return;
    const Paintcheck::TChangeScope change(this, "SetItemHeight");
    FItemHeight = Value;
    // A list with fixed owner-drawn rows asks for their height while it is being created, so a new
    // value reaches it through CNMeasureItem when the window is made again.
    RecreateWnd();
}

void TCustomListBox::SetIntegralHeight(bool Value) {
    if (FIntegralHeight == Value) return;
    const Paintcheck::TChangeScope change(this, "SetIntegralHeight");
    FIntegralHeight = Value;
    RecreateWnd();
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBorderStyle");
    FBorderStyle = Value;
    RecreateWnd();
}

void TCustomListBox::SetTabWidth(int Value) {
    const Paintcheck::TChangeScope change(this, "SetTabWidth");
    // Clamping comes before the comparison, so a negative value on a control that already has 0
    // causes no rebuild. A width of 0 means that CreateParams leaves out LBS_USETABSTOPS.
    if (Value < 0) Value = 0;
    if (FTabWidth == Value) return;
    FTabWidth = Value;
    RecreateWnd();
}

void TCustomListBox::Clear() {
    FItems->Clear();
}

int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) {
    if (PtInRect(GetClientRect(), Pos)) {
        int count = FItems->GetCount();
        // The search starts at the top row because earlier rows are scrolled out of view. A point
        // in the client area below the last row gives count when Existing is false: with 3 items
        // it returns 3, the place for appending. With Existing true, or outside the client area,
        // the result is -1.
        for (int i = GetTopIndex(); i < count; ++i) {
            TRect r;
            Perform(LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
            if (PtInRect(r, Pos)) return i;
        }
        if (!Existing) return count;
    }
    return -1;
}

TRect TCustomListBox::ItemRect(int Index) {
    TRect r;
    int count = FItems->GetCount();
    if (Index == 0 || Index < count) {
        Perform(LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
    } else if (Index == count) {
        Perform(LB_GETITEMRECT, static_cast<WPARAM>(Index - 1), reinterpret_cast<LPARAM>(&r));
        OffsetRect(r, 0, r.Height());
    }
    return r;
}

void TCustomListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    // A handler takes over the whole row, background included, since the fill below is not
    // reached. DrawOwnerRow has already set the canvas font, brush and highlight colours for it.
    if (FOnDrawItem) {
        FOnDrawItem(this, Index, Rect, State);
        return;
    }
    FCanvas->FillRect(Rect);
    if (Index < FItems->GetCount()) {
        TRect r = Rect;
        // DT_VCENTER works only with DT_SINGLELINE, and DT_NOPREFIX shows an ampersand as it is
        // instead of underlining the next letter. The text keeps 2 pixels from the edge it starts
        // at, which is the right one in right-to-left alignment.
        UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        if (UseRightToLeftAlignment()) {
            r.Right -= 2;
            flags |= DT_RIGHT | DT_RTLREADING;
        } else {
            r.Left += 2;
        }
        AnsiString s = FItems->Get(Index);
        Windows::DrawText(FCanvas->GetHandle(), s.c_str(), static_cast<int>(s.size()), &r, flags);
    }
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
    if (FOnMeasureItem) FOnMeasureItem(this, Index, Height);
}

void TCustomListBox::CNCommand(TMessage& Message) {
    // The notification code is in the high word of WParam. The window sends LBN_SELCHANGE for the
    // user's actions but not for LB_SETCURSEL, so SetItemIndex does not lead to Click.
    switch (HIWORD(Message.WParam)) {
    case LBN_SELCHANGE:
        Click();
        break;
    case LBN_DBLCLK:
        DblClick();
        break;
    default:
        break;
    }
}

void TCustomListBox::CNDrawItem(TMessage& Message) {
    auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
    if (dis == nullptr) return;
    Stdctrls::DrawOwnerRow(FCanvas.get(), this, *dis,
                           [this](int Index, const TRect& R, TOwnerDrawState S) { DrawItem(Index, R, S); });
    Message.Result = 1;
}

void TCustomListBox::CNMeasureItem(TMessage& Message) {
    MeasureRow(Message, FItemHeight, FStyle == lbOwnerDrawVariable,
               [this](int Index, int& Height) { MeasureItem(Index, Height); });
}

void TCustomListBox::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    FCanvas->SetFont(GetFont());
}

// ---------------------------------------------------------------------------------------------------
// TComboBoxStrings

int TComboBoxStrings::GetCount() const {
    return static_cast<int>(Windows::SendMessage(FComboBox->GetHandle(), CB_GETCOUNT, 0, 0));
}

AnsiString TComboBoxStrings::Get(int Index) const {
    HWND h = FComboBox->GetHandle();
    LRESULT len = Windows::SendMessage(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(Index), 0);
    // A bad index gives an empty string here rather than an exception, unlike GetObject below.
    if (len == CB_ERR) return AnsiString();
    std::string s(static_cast<size_t>(len) + 1, '\0');
    Windows::SendMessage(h, CB_GETLBTEXT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(len));
    return s;
}

TObject* TComboBoxStrings::GetObject(int Index) const {
    LRESULT r = Windows::SendMessage(FComboBox->GetHandle(), CB_GETITEMDATA, static_cast<WPARAM>(Index), 0);
    if (r == CB_ERR) IndexError(Index);
    return reinterpret_cast<TObject*>(r);
}

void TComboBoxStrings::PutObject(int Index, TObject* AObject) {
    Windows::SendMessage(FComboBox->GetHandle(), CB_SETITEMDATA, static_cast<WPARAM>(Index),
                         reinterpret_cast<LPARAM>(AObject));
}

int TComboBoxStrings::Add(const AnsiString& S) {
    LRESULT r =
        Windows::SendMessage(FComboBox->GetHandle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(S.c_str()));
    if (r < 0) throw EOutOfResources("Unable to insert a line");
    return static_cast<int>(r);
}

void TComboBoxStrings::Insert(int Index, const AnsiString& S) {
    if (Windows::SendMessage(FComboBox->GetHandle(), CB_INSERTSTRING, static_cast<WPARAM>(Index),
                             reinterpret_cast<LPARAM>(S.c_str())) < 0)
        throw EOutOfResources("Unable to insert a line");
}

void TComboBoxStrings::Delete(int Index) {
    Windows::SendMessage(FComboBox->GetHandle(), CB_DELETESTRING, static_cast<WPARAM>(Index), 0);
}

int TComboBoxStrings::IndexOf(const AnsiString& S) const {
    return static_cast<int>(Windows::SendMessage(FComboBox->GetHandle(), CB_FINDSTRINGEXACT,
                                                 static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(S.c_str())));
}

void TComboBoxStrings::Clear() {
    // CB_RESETCONTENT empties the edit field along with the list, so the text is read before it
    // and written back after it. Emptying the items thus leaves what the user typed.
    AnsiString text = FComboBox->GetText();
    Windows::SendMessage(FComboBox->GetHandle(), CB_RESETCONTENT, 0, 0);
    FComboBox->SetText(text);
    FComboBox->Update();
}

void TComboBoxStrings::SetUpdateState(bool Updating) {
    if (!FComboBox->HandleAllocated()) return;
    Windows::SendMessage(FComboBox->GetHandle(), WM_SETREDRAW, Updating ? 0 : 1, 0);
    if (!Updating) FComboBox->Refresh();
}

// ---------------------------------------------------------------------------------------------------
// TCustomComboBox

const TMessageTable& TCustomComboBox::ClassMessages() {
    static const TMessageTable t(&TWinControl::ClassMessages(),
                                 {KELVOR_ON(CN_COMMAND, TCustomComboBox::CNCommand),
                                  KELVOR_ON(CN_DRAWITEM, TCustomComboBox::CNDrawItem),
                                  KELVOR_ON(CN_MEASUREITEM, TCustomComboBox::CNMeasureItem),
                                  KELVOR_ON(CM_TEXTCHANGED, TCustomComboBox::CMTextChanged),
                                  KELVOR_ON(CM_FONTCHANGED, TCustomComboBox::CMFontChanged)});
    return t;
}

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TWinControl(AOwner) {
    FControlStyle = {csCaptureMouse, csSetCaption, csDoubleClicks, csFixedHeight};
    FWidth = 145;
    FHeight = 25;
    FTabStop = true;
    FParentColor = false;
    FItems = std::make_unique<TComboBoxStrings>(this);
    auto canvas = std::make_unique<TControlCanvas>();
    canvas->SetControl(this);
    FCanvas = std::move(canvas);
}

TCustomComboBox::~TCustomComboBox() {
    Destroying();
    if (FHandle != nullptr) DestroyWindowHandle();
}

void TCustomComboBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, "COMBOBOX");
    // Indexed by FStyle, in the order of TComboBoxStyle. Both owner-drawn styles are drop-down
    // lists without an edit field, and the tests elsewhere that compare FStyle with >= or < depend
    // on this same order.
    static const DWORD styles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST,
                                   CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                                   CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE};
    Params.Style |=
        WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL | styles[FStyle] | (FSorted ? CBS_SORT : 0u);
}

void TCustomComboBox::CreateWnd() {
    TWinControl::CreateWnd();
    // Applies a limit that was set before the window existed. A value of 0 gives the window's own
    // maximum, so it means no practical limit.
    Windows::SendMessage(GetHandle(), CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
    if (HWND edit = GetEditHandle(); edit != nullptr) {
        Windows::SendMessage(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
        // The field shows the text the control kept without a window (read from a form, or kept when
        // the window was made again); the combo's window takes no text at its creation.
        if (!FText.empty())
            Windows::SendMessage(GetHandle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(FText.c_str()));
    }
    if (FSaveItems) {
        FItems->Assign(FSaveItems.get());
        FSaveItems.reset();
        // With no saved selection the message is not sent at all: CB_SETCURSEL with -1 would also
        // clear the edit field and lose the text set above.
        if (FSaveItemIndex != -1) {
            if (FItems->GetCount() < FSaveItemIndex) FSaveItemIndex = FItems->GetCount();
            Windows::SendMessage(GetHandle(), CB_SETCURSEL, static_cast<WPARAM>(FSaveItemIndex), 0);
        }
    }
}

void TCustomComboBox::DestroyWnd() {
    // The selection and the items are read while the window still holds them. The typed text is
    // not saved here, since CreateWnd takes it from FText.
    if (FItems->GetCount() > 0) {
        FSaveItemIndex = GetItemIndex();
        FSaveItems = std::make_unique<TStringList>();
        FSaveItems->Assign(FItems.get());
    }
    TWinControl::DestroyWnd();
}

void TCustomComboBox::WndProc(TMessage& Message) {
    // The edit and the list inside take the combo's own colours.
    if (Message.Msg >= WM_CTLCOLORMSGBOX && Message.Msg <= WM_CTLCOLORSTATIC) {
        // WParam carries the device context of the child about to paint. The colours pass through
        // ColorToRGB because a control colour may name a system colour. The result is the brush
        // Windows fills the background with; it stays the control's own, and Windows does not
        // delete it.
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        Windows::SetTextColor(dc, Graphics::ColorToRGB(GetFont()->GetColor()));
        Windows::SetBkColor(dc, Graphics::ColorToRGB(GetBrush()->GetColor()));
        Message.Result = reinterpret_cast<LRESULT>(GetBrush()->GetHandle());
        return;
    }
    TWinControl::WndProc(Message);
}

HWND TCustomComboBox::GetEditHandle() {
    COMBOBOXINFO info;
    if (!Windows::GetComboBoxInfo(GetHandle(), info)) return nullptr;
    // Where the combo has no separate edit window, hwndItem can be the combo itself. That is
    // reported as null, so callers do not send edit messages to the wrong window.
    return info.hwndItem != GetHandle() ? info.hwndItem : nullptr;
}

HWND TCustomComboBox::GetListHandle() {
    COMBOBOXINFO info;
    if (!Windows::GetComboBoxInfo(GetHandle(), info)) return nullptr;
    return info.hwndList;
}

void TCustomComboBox::SetItems(TStrings* Value) {
    const Paintcheck::TChangeScope change(this, "SetItems");
    FItems->Assign(Value);
}

int TCustomComboBox::GetItemIndex() {
    return static_cast<int>(Windows::SendMessage(GetHandle(), CB_GETCURSEL, 0, 0));
}

void TCustomComboBox::SetItemIndex(int Value) {
    const Paintcheck::TChangeScope change(this, "SetItemIndex");
    if (GetItemIndex() != Value)
        Windows::SendMessage(GetHandle(), CB_SETCURSEL, static_cast<WPARAM>(Value), 0);
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
    if (FStyle == Value) return;
    const Paintcheck::TChangeScope change(this, "SetStyle");
    FStyle = Value;
    // A simple combo shows its list all the time and may have any height, while the other styles
    // are as high as their field. The flag is changed before RecreateWnd so that the new window is
    // made under the right rule.
    if (Value == csSimple)
        FControlStyle.Exclude(csFixedHeight);
    else
        FControlStyle.Include(csFixedHeight);
    RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(int Value) {
    // Needs no message to the window: AdjustDropDown reads the value the next time the list opens.
    Paintcheck::ChangeHandler(this, FDropDownCount, std::move(Value), "SetDropDownCount");
}

bool TCustomComboBox::GetDroppedDown() {
    return Windows::SendMessage(GetHandle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TCustomComboBox::SetDroppedDown(bool Value) {
    const Paintcheck::TChangeScope change(this, "SetDroppedDown");
    Windows::SendMessage(GetHandle(), CB_SHOWDROPDOWN, Value ? 1 : 0, 0);
    Windows::InvalidateRect(GetHandle(), nullptr, true);
}

void TCustomComboBox::SetMaxLength(int Value) {
    const Paintcheck::TChangeScope change(this, "SetMaxLength");
    if (Value < 0) Value = 0;
    if (FMaxLength == Value) return;
    FMaxLength = Value;
    // Without a window the stored value is enough, as CreateWnd sends the limit.
    if (HandleAllocated()) Windows::SendMessage(GetHandle(), CB_LIMITTEXT, static_cast<WPARAM>(Value), 0);
}

void TCustomComboBox::SetSorted(bool Value) {
    if (FSorted == Value) return;
    const Paintcheck::TChangeScope change(this, "SetSorted");
    FSorted = Value;
    RecreateWnd();
}

int TCustomComboBox::GetItemHeight() {
    if (FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable) return FItemHeight;
    // An index of 0 asks for the height of the list's rows; -1 would ask for that of the selection
    // field.
    return static_cast<int>(Perform(CB_GETITEMHEIGHT, 0, 0));
}

void TCustomComboBox::SetItemHeight(int Value) {
    if (Value <= 0) return;
    const Paintcheck::TChangeScope change(this, "SetItemHeight");
    FItemHeight = Value;
    RecreateWnd();
}

int TCustomComboBox::GetSelStart() {
    DWORD start = 0;
    Windows::SendMessage(GetHandle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<int>(start);
}

void TCustomComboBox::SetSelStart(int Value) {
    const Paintcheck::TChangeScope change(this, "SetSelStart");
    // Start and end are equal, so this places the caret and selects nothing. Each position travels
    // in one 16-bit half of the parameter, so the message can carry none above 65535.
    Windows::SendMessage(GetHandle(), CB_SETEDITSEL, 0, MAKELPARAM(Value, Value));
}

int TCustomComboBox::GetSelLength() {
    DWORD start = 0, end = 0;
    Windows::SendMessage(GetHandle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

void TCustomComboBox::SetSelLength(int Value) {
    const Paintcheck::TChangeScope change(this, "SetSelLength");
    DWORD start = 0, end = 0;
    Windows::SendMessage(GetHandle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
    // Keeps the start and moves only the end: with a selection starting at 3, a Value of 4 selects
    // 3 to 7.
    Windows::SendMessage(GetHandle(), CB_SETEDITSEL, 0,
                         MAKELPARAM(static_cast<int>(start), static_cast<int>(start) + Value));
}

AnsiString TCustomComboBox::GetSelText() {
    if (FStyle >= csDropDownList) return AnsiString();
    AnsiString t = GetText();
    int s = GetSelStart();
    // substr throws when its start lies beyond the end of the string, hence this test; a length
    // running past the end it cuts by itself. In "Hello world", a start of 6 and a length of 5
    // give "world".
    if (s < 0 || s > static_cast<int>(t.size())) return AnsiString();
    return t.substr(static_cast<size_t>(s), static_cast<size_t>(std::max(0, GetSelLength())));
}

void TCustomComboBox::SetSelText(const AnsiString& Value) {
    if (FStyle >= csDropDownList) return;
    const Paintcheck::TChangeScope change(this, "SetSelText");
    HWND edit = GetEditHandle();
    // The message goes to the edit window because it is an edit control message and not one of the
    // combo's. It replaces the selection, or inserts at the caret if nothing is selected; the 0
    // means that the user cannot undo it.
    if (edit != nullptr)
        Windows::SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TCustomComboBox::Clear() {
    // Clearing the items alone would keep the text, as TComboBoxStrings::Clear puts it back, so
    // the field is emptied separately.
    SetText(AnsiString());
    FItems->Clear();
    FSaveItemIndex = -1;
}

void TCustomComboBox::SelectAll() {
    // The low word is the start, 0, and the high word the end, 0xFFFF, which as a 16-bit number is
    // -1 and means up to the end of the text.
    Windows::SendMessage(GetHandle(), CB_SETEDITSEL, 0,
                         static_cast<LPARAM>(static_cast<int32_t>(0xFFFF0000u)));
}

void TCustomComboBox::Change() {
    if (FOnChange) FOnChange(this);
}

void TCustomComboBox::Select() {
    // OnSelect takes the place of OnChange: a choice from the list reaches OnChange only when no
    // OnSelect handler is set. Typing goes to Change directly.
    if (FOnSelect)
        FOnSelect(this);
    else
        Change();
}

void TCustomComboBox::DropDown() {
    if (FOnDropDown) FOnDropDown(this);
}

void TCustomComboBox::CloseUp() {
    if (FOnCloseUp) FOnCloseUp(this);
}

void TCustomComboBox::AdjustDropDown() {
    int count = FItems->GetCount();
    // At least one row is shown, even for an empty list, and at most FDropDownCount. The inner max
    // keeps the upper bound from falling below 1, which std::clamp does not allow. With 20 items,
    // a count of 8, rows of 16 and an FHeight of 25, the height is 16 * 8 + 25 + 2 = 155.
    count = std::clamp(count, 1, std::max(1, FDropDownCount));
    FDroppingDown = true;
    // The combo's window height also gives the room of its list.
    Windows::SetWindowPos(GetHandle(), nullptr, 0, 0, FWidth, GetItemHeight() * count + FHeight + 2,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    FDroppingDown = false;
}

void TCustomComboBox::CNCommand(TMessage& Message) {
    switch (HIWORD(Message.WParam)) {
    case CBN_DBLCLK:
        DblClick();
        break;
    case CBN_EDITCHANGE:
        Change();
        break;
    case CBN_DROPDOWN:
        // The handler runs first because it may fill the list; AdjustDropDown then counts the
        // items it left.
        DropDown();
        AdjustDropDown();
        break;
    case CBN_SELCHANGE: {
        int i = GetItemIndex();
        // Only the two styles with an edit field pass this test. The notification arrives before
        // the field shows the new choice, so the text is written here and the Click and Select
        // handlers already read the new one.
        if (i >= 0 && FStyle != csDropDownList && FStyle < csOwnerDrawFixed) {
            AnsiString t = FItems->Get(i);
            if (GetText() != t)
                Windows::SendMessage(GetHandle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
        }
        Click();
        Select();
        break;
    }
    case CBN_CLOSEUP:
        CloseUp();
        break;
    default:
        break;
    }
}

void TCustomComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    if (FOnDrawItem) {
        FOnDrawItem(this, Index, Rect, State);
        return;
    }
    FCanvas->FillRect(Rect);
    // A negative index stands for no item, so only the background is painted. The text starts 2
    // pixels in from the left edge.
    if (Index >= 0) FCanvas->TextOut(Rect.Left + 2, Rect.Top, FItems->Get(Index));
}

void TCustomComboBox::MeasureItem(int Index, int& Height) {
    if (FOnMeasureItem) FOnMeasureItem(this, Index, Height);
}

void TCustomComboBox::CNDrawItem(TMessage& Message) {
    auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
    if (dis == nullptr) return;
    Stdctrls::DrawOwnerRow(FCanvas.get(), this, *dis,
                           [this](int Index, const TRect& R, TOwnerDrawState S) { DrawItem(Index, R, S); });
    Message.Result = 1;
}

void TCustomComboBox::CNMeasureItem(TMessage& Message) {
    // Height reaches MeasureItem holding FItemHeight, so without a handler each variable row gets
    // that height.
    MeasureRow(Message, FItemHeight, FStyle == csOwnerDrawVariable,
               [this](int Index, int& Height) { MeasureItem(Index, Height); });
}

void TCustomComboBox::CMTextChanged(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomComboBox::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    FCanvas->SetFont(GetFont());
}

// An empty event is allowed and brings back the drawing built into DrawItem. Value is already this
// function's own copy, so it is moved on rather than copied again.
void TCustomListBox::SetOnDrawItem(TDrawItemEvent Value) {
    Paintcheck::ChangeHandler(this, FOnDrawItem, std::move(Value), "SetOnDrawItem");
}

// Windows asks for a variable row's height when the row is added, so the handler should be set
// before the items are.
void TCustomListBox::SetOnMeasureItem(TMeasureItemEvent Value) {
    Paintcheck::ChangeHandler(this, FOnMeasureItem, std::move(Value), "SetOnMeasureItem");
}

void TCustomComboBox::SetOnChange(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnChange, std::move(Value), "SetOnChange");
}

void TCustomComboBox::SetOnSelect(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnSelect, std::move(Value), "SetOnSelect");
}

// The handler is called each time the list is about to open, before its height is worked out, so
// it is the place to fill the items late.
void TCustomComboBox::SetOnDropDown(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnDropDown, std::move(Value), "SetOnDropDown");
}

void TCustomComboBox::SetOnCloseUp(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnCloseUp, std::move(Value), "SetOnCloseUp");
}

void TCustomComboBox::SetOnDrawItem(TDrawItemEvent Value) {
    Paintcheck::ChangeHandler(this, FOnDrawItem, std::move(Value), "SetOnDrawItem");
}

void TCustomComboBox::SetOnMeasureItem(TMeasureItemEvent Value) {
    Paintcheck::ChangeHandler(this, FOnMeasureItem, std::move(Value), "SetOnMeasureItem");
}
