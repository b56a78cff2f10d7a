// The library's list box: the window (creation, the row messages, selection, row geometry), the row
// widths and the horizontal extent, owner drawing and measuring requests, and the messages that keep
// the canvas, the fonts and the theme handle in step with the window.
#include "controls/standard/cllistbox.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/cluxtheme.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdiguards.h"
#include "platform/gui/imglist.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>

namespace {

// Turns the list box's LB_ERR answer into an exception. Being marked as never returning, it needs
// no value after it in the callers.
[[noreturn]] void IndexError(int32_t Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Window creation

bool TCustomClListBox::FlatFrame() const {
    // True when the box makes its own border. CreateParams then drops the border styles and
    // WMNCCalcSize reserves the sides, and a change to this condition has to be made in both
    // places.
    return FParts.Options().BorderStyle == bsSingle && FParts.Options().Border.Flat &&
           !(Cluxtheme::ThemesAvailable && FParts.Options().UseXPThemes && Cluxtheme::QueryThemeData);
}

// These styles are read when the window is made, so a change of the options behind them shows only
// after the window is recreated.
void TCustomClListBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, "LISTBOX");
    // Typed characters arrive as UTF-16, so that type-ahead finds rows in any script.
    Params.Unicode = true;
    const TClListBoxOptions& o = FParts.Options();
    // The rows carry no text of their own: the store holds it, and the box always draws the rows.
    Params.Style |= WS_HSCROLL | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS;
    // ExtendedSelect matters only together with MultiSelect; alone it sets no style.
    if (o.MultiSelect) Params.Style |= o.ExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    if (!o.IntegralHeight) Params.Style |= LBS_NOINTEGRALHEIGHT;
    if (o.Columns != 0) Params.Style |= LBS_MULTICOLUMN;
    if (o.BorderStyle == bsSingle) Params.Style |= WS_BORDER;
    if (o.TabWidth != 0) Params.Style |= LBS_USETABSTOPS;
    // The thin border is exchanged for the sunken edge, so that the window does not carry both.
    // WMNCCalcSize measures the one or the other by the same Ctl3D setting.
    if (Controls::NewStyleControls && GetCtl3D() && o.BorderStyle == bsSingle) {
        Params.Style &= ~WS_BORDER;
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    }
    // Every style but the variable one, lbStandard included, becomes a fixed owner-drawn list.
    // That is why plain lists also reach DrawItem through CNDrawItem.
    Params.Style |= o.Style == lbOwnerDrawVariable ? LBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWFIXED;
    // Resizing normally does not redraw the whole list. Right-aligned rows are the exception:
    // their text moves with the width, so CS_HREDRAW stays and only CS_VREDRAW is removed.
    Params.WindowClass.style &= ~((UseRightToLeftAlignment() ? 0u : CS_HREDRAW) | CS_VREDRAW);
    if (FlatFrame()) {
        // The border is made in WM_NCCALCSIZE and drawn by the paint (DrawFlatBorder).
        Params.Style &= ~WS_BORDER;
        Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    }
}

void TCustomClListBox::CreateWnd() {
    // The size is read before the window exists, because a list box without LBS_NOINTEGRALHEIGHT
    // may round its own height to whole rows. SetWindowPos asks for the remembered size again once
    // the row height has been sent.
    const int w = GetWidth(), h = GetHeight();
    TWinControl::CreateWnd();
    // The rows are as high as ItemHeight says (the font's text height unless a program or the images
    // asked for another).
    FCanvas->SetFont(GetFont());
    Windows::SendMessage(GetHandle(), LB_SETITEMHEIGHT, 0, FParts.Options().ItemHeight);
    if (FParts.Options().UseXPThemes && !IsThemeApplied()) CreateThemeHandle();
    Windows::SetWindowPos(GetHandle(), nullptr, GetLeft(), GetTop(), w, h, SWP_NOACTIVATE | SWP_NOZORDER);
    if (FParts.Options().TabWidth != 0) {
        // With a count of 1 the list box repeats this one distance for all tab stops. GetItemWidth
        // measures with a single distance as well, so that widths match what the tabs do.
        int tab = FParts.Options().TabWidth;
        Windows::SendMessage(GetHandle(), LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
    }
    // The column width is a message to the window, so it can be set only now that the handle
    // exists.
    SetColumnWidth();
    // The new window has no rows: the store gives it one per item (selection and top index start
    // afresh, the rows' check states and images are the box's own and stay).
    FItems->ResetBox();
}

void TCustomClListBox::DestroyWnd() {
    // The theme handle goes before the window it was made for. CreateWnd makes a new one when it
    // finds none.
    if (FParts.Options().UseXPThemes && IsThemeApplied()) FreeThemeHandle();
    TWinControl::DestroyWnd();
}

void TCustomClListBox::SetColumnWidth() {
    if (!HandleAllocated() || FParts.Options().Columns <= 0 || GetWidth() <= 0) return;
    // This is the width less 2, divided by the columns and rounded up. A width of 200 with 3
    // columns gives 200 / 3 = 66, together 198, and a width of 202 gives 67. The lower limit of 1
    // covers tiny boxes: width 1 with one column would give -1.
    const int32_t width = std::max(1, (GetWidth() + FParts.Options().Columns - 3) / FParts.Options().Columns);
    Windows::SendMessage(GetHandle(), LB_SETCOLUMNWIDTH, static_cast<WPARAM>(width), 0);
}

void TCustomClListBox::CreateThemeHandle() {
    FListWindow.CreateThemeHandle(GetThemedClassName());
}

void TCustomClListBox::FreeThemeHandle() {
    FListWindow.FreeThemeHandle();
}

void TCustomClListBox::WMThemeChanged(TMessage& Message) {
    if (Cluxtheme::ThemesAvailable && FParts.Options().UseXPThemes) {
        // A theme handle opened before the change is out of date, so it is closed and opened
        // again. The frame is dealt with last, when the new handle is there.
        FreeThemeHandle();
        CreateThemeHandle();
        Cluxtheme::ThemeFrameChanged(GetHandle());
    }
    Message.Result = 1;
}

// ---------------------------------------------------------------------------------------------------
// The window procedure: the horizontal extent follows the rows

void TCustomClListBox::WndProc(TMessage& Message) {
    const UINT msg = Message.Msg;
    if (!ComponentState().Contains(csDesigning) && (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) &&
        !Dragging() && GetDragMode() == dmAutomatic) {
        // The framework's automatic drag start is skipped: WMLButtonDown decides.
        TWMMouse mouse(Message);
        // Controls without a window of their own that lie on the box get the mouse message first,
        // and if one takes it, the box must not treat it as its own press.
        if (IsControlMouseMsg(mouse)) return;
        // The framework sets this flag on the path that is bypassed here, so it is set by hand.
        // Without it the matching button release would not count as a click.
        FControlState.Include(csLButtonDown);
        Dispatch(Message);
        return;
    }
    FListWindow.WndProc(Message);
}

void TCustomClListBox::ResetHorizontalExtent() {
    ResetHorizontalExtent1();
}

void TCustomClListBox::ResetHorizontalExtent1() {
    FListWindow.ResetHorizontalExtent();
}

void TCustomClListBox::SetHorizontalExtent() {
    FListWindow.SetHorizontalExtent();
}

int32_t TCustomClListBox::GetItemWidth(int32_t Index) {
    // The text as the row draws it (UTF-16, with a "W" of slack), in the box's font.
    const WideString text = FItems->Get(Index) + u"W";
    // The canvas is shared with row drawing, which can leave the selected font on it. Measuring
    // without this line could use the wrong font.
    FCanvas->SetFont(GetFont());
    HDC dc = FCanvas->GetHandle();
    // Without tabs DT_CALCRECT only computes the rectangle, from an empty one, and draws nothing.
    // The tabbed case needs the other call, because these flags do not expand tabs.
    if (FParts.Options().TabWidth <= 0) {
        TRect r{0, 0, 0, 0};
        Clvclutils::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), r,
                              RowTextFlags() | DT_CALCRECT);
        return r.Width();
    }
    // TabWidth is in quarters of an average character width, for which the digit 0 stands in here.
    // A digit 8 pixels wide and a TabWidth of 16 give 8 * 16 * 0.25 = 32 pixels.
    const int tab =
        static_cast<int>(System::Round(FCanvas->TextWidth("0") * FParts.Options().TabWidth * 0.25));
    // The function packs the height into the high word and the width into the low one.
    return LOWORD(Windows::GetTabbedTextExtentW(dc, text.c_str(), static_cast<int>(text.size()), 1, &tab));
}

// ---------------------------------------------------------------------------------------------------
// Rows

int32_t TCustomClListBox::InsertRow(int32_t Index) {
    // The list box's answer is passed on unchanged: the new row's index, or a negative code on
    // failure. An index of -1 appends at the end.
    return static_cast<int32_t>(Windows::SendMessage(GetHandle(), LB_INSERTSTRING, static_cast<WPARAM>(Index),
                                                     reinterpret_cast<LPARAM>("")));
}

LRESULT TCustomClListBox::InternalGetItemData(int32_t Index) {
    return GetItemData(Index);
}

void TCustomClListBox::InternalSetItemData(int32_t Index, LRESULT Data) {
    SetItemData(Index, Data);
}

LRESULT TCustomClListBox::GetItemData(int32_t Index) {
    // A wrong index gives LB_ERR, which is -1 and so cannot be told apart from a stored -1.
    return Windows::SendMessage(GetHandle(), LB_GETITEMDATA, static_cast<WPARAM>(Index), 0);
}

void TCustomClListBox::SetItemData(int32_t Index, LRESULT Data) {
    Windows::SendMessage(GetHandle(), LB_SETITEMDATA, static_cast<WPARAM>(Index), Data);
}

void TCustomClListBox::ResetContent() {
    Windows::SendMessage(GetHandle(), LB_RESETCONTENT, 0, 0);
}

void TCustomClListBox::DeleteString(int32_t Index) {
    Windows::SendMessage(GetHandle(), LB_DELETESTRING, static_cast<WPARAM>(Index), 0);
}

void TCustomClListBox::DeleteRow(int32_t Index, int32_t Width) {
    FParts.Mutate("DeleteRow", pcNone, [&](auto& parts) {
        // DeletingWidth is set only while the row is being deleted, for handlers that run inside
        // that call. The scope object restores the earlier value afterwards, also when an
        // exception leaves the block.
        const TValueScope<int32_t> deleting(parts.State.DeletingWidth, Width);
        DeleteString(Index);
    });
}

void TCustomClListBox::InvalidateRow(int32_t Index) {
    // Checking for a window first keeps a mere repaint request from creating one through
    // GetHandle.
    if (!HandleAllocated() || Index >= FItems->GetCount()) return;
    TRect r;
    if (Windows::SendMessage(GetHandle(), LB_GETITEMRECT, static_cast<WPARAM>(Index),
                             reinterpret_cast<LPARAM>(&r)) == LB_ERR ||
        Types::IsRectEmpty(r))
        return;
    // The row is not erased beforehand, as it paints its own background when drawn, which avoids
    // flicker.
    Windows::InvalidateRect(GetHandle(), &r, false);
}

// ---------------------------------------------------------------------------------------------------
// Selection and geometry

int32_t TCustomClListBox::GetItemIndex() {
    // A multiple-selection list has no single selected row, so the row with the caret is reported
    // instead. In a single-selection list without a selection the result is -1.
    return static_cast<int32_t>(Windows::SendMessage(
        GetHandle(), FParts.Options().MultiSelect ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
}

void TCustomClListBox::SetItemIndex(int32_t Value) {
    // Setting the present row again sends nothing, which spares a needless scroll. A change made
    // here brings no LBN_SELCHANGE from the list box, so CNCommand is not reached and Click does
    // not run. In a single-selection list -1 clears the selection.
    if (GetItemIndex() == Value) return;
    Windows::SendMessage(GetHandle(), FParts.Options().MultiSelect ? LB_SETCARETINDEX : LB_SETCURSEL,
                         static_cast<WPARAM>(Value), 0);
}

bool TCustomClListBox::GetSelected(int32_t Index) {
    // The answer has three cases: LB_ERR for a bad index, zero for not selected, positive for
    // selected. The error must be tested first, since -1 would otherwise read as selected.
    const LRESULT r = Windows::SendMessage(GetHandle(), LB_GETSEL, static_cast<WPARAM>(Index), 0);
    if (r == LB_ERR) IndexError(Index);
    return r != 0;
}

void TCustomClListBox::SetSelected(int32_t Index, bool Value) {
    // This message takes the state first and the index second, the reverse of most list box
    // messages. An index of -1 addresses all rows.
    if (Windows::SendMessage(GetHandle(), LB_SETSEL, Value ? 1 : 0, static_cast<LPARAM>(Index)) == LB_ERR)
        IndexError(Index);
}

int32_t TCustomClListBox::GetSelCount() {
    // A single-selection list answers LB_ERR, so callers get -1 there and not a count.
    return static_cast<int32_t>(Windows::SendMessage(GetHandle(), LB_GETSELCOUNT, 0, 0));
}

int32_t TCustomClListBox::GetTopIndex() {
    return static_cast<int32_t>(Windows::SendMessage(GetHandle(), LB_GETTOPINDEX, 0, 0));
}

void TCustomClListBox::SetTopIndex(int32_t Value) {
    if (GetTopIndex() != Value)
        Windows::SendMessage(GetHandle(), LB_SETTOPINDEX, static_cast<WPARAM>(Value), 0);
}

bool TCustomClListBox::TopIndexStored() const {
    // The handle test comes first, so that asking whether the value needs saving does not create
    // the window. A list that is not scrolled has nothing to save.
    return HandleAllocated() && const_cast<TCustomClListBox*>(this)->GetTopIndex() > 0;
}

int32_t TCustomClListBox::GetItemHeight() {
    // Before the window exists the option is the only source. Afterwards the height is that of row
    // 0, which in a variable-height list says nothing about the other rows.
    if (!HandleAllocated()) return FParts.Options().ItemHeight;
    TRect r;
    Windows::SendMessage(GetHandle(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r.Height();
}

void TCustomClListBox::SetItemHeight(int32_t Value) {
    // Zero and negative heights are ignored. An accepted change rebuilds the window, and CreateWnd
    // sends the new height to it.
    if (Value > 0 && FParts.Set(KELVOR_PART(Options.ItemHeight), Value, "SetItemHeight", pcNone))
        RecreateWnd();
}

void TCustomClListBox::AdjustItemHeight() {
    // A font's height can be negative, which means character height without leading, hence the
    // absolute value. A text 13 high gives 15, and with images 16 high the row becomes 16.
    int32_t h = (HandleAllocated() ? FontTextHeight() : std::abs(GetFont()->GetHeight())) + 2;
    if (FParts.Options().Images != nullptr) h = std::max(h, FParts.Options().Images->GetHeight());
    SetItemHeight(h);
}

// Gives -1 for a point outside the client area. For a point inside it that hits no row, Existing
// chooses between -1 and the row count, the latter being usable as a place to append.
int32_t TCustomClListBox::ItemAtPos(TPoint P, bool Existing) {
    const TRect client = GetClientRect();
    if (!Types::PtInRect(client, P)) return -1;
    const int32_t count = FItems->GetCount();
    // Only the rows from the top one down to the client area's bottom can hold a client point.
    for (int32_t i = GetTopIndex(); i >= 0 && i < count; ++i) {
        TRect r;
        if (Windows::SendMessage(GetHandle(), LB_GETITEMRECT, static_cast<WPARAM>(i),
                                 reinterpret_cast<LPARAM>(&r)) == LB_ERR)
            continue;
        if (Types::PtInRect(r, P)) return i;
        // Once a row starts below the client area, no later one can hold the point. That is true
        // only in a single column: with several, the next column starts at the top again, so the
        // search goes on.
        if (r.Top >= client.Bottom && FParts.Options().Columns == 0) break;
    }
    return Existing ? -1 : count;
}

TRect TCustomClListBox::ItemRect(int32_t Index) {
    const int32_t count = FItems->GetCount();
    TRect r{};
    // Index 0 is let through even for an empty list, and the list box's own answer is used.
    // Indexes past the count leave the rectangle all zero.
    if (Index == 0 || Index < count) {
        Windows::SendMessage(GetHandle(), LB_GETITEMRECT, static_cast<WPARAM>(Index),
                             reinterpret_cast<LPARAM>(&r));
    } else if (Index == count) {
        Windows::SendMessage(GetHandle(), LB_GETITEMRECT, static_cast<WPARAM>(Index - 1),
                             reinterpret_cast<LPARAM>(&r));
        // The place just after the last row is that row moved down by its own height: 32 to 48
        // becomes 48 to 64.
        Types::OffsetRect(r, 0, r.Height());
    }
    return r;
}

// ---------------------------------------------------------------------------------------------------
// Notifications, owner drawing and measuring

void TCustomClListBox::CNCommand(TWMCommand& Message) {
    switch (Message.NotifyCode()) {
    case LBN_SELCHANGE: {
        // A handler of the change may destroy the box. The weak pointer does not keep it alive but
        // shows whether it still is, and Click is called only then, because it would use a
        // destroyed object otherwise.
        const std::weak_ptr<int> alive = FLife;
        Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this));
        if (!alive.expired()) Click();
        break;
    }
    case LBN_DBLCLK:
        DblClick();
        break;
    default:
        break;
    }
}

void TCustomClListBox::CNMeasureItem(TWMMeasureItem& Message) {
    MEASUREITEMSTRUCT* mis = Message.MeasureItemStruct();
    if (mis == nullptr) return;
    int h = FParts.Options().ItemHeight;
    // The option's height is the starting value, so a handler that leaves it untouched gives a row
    // of the ordinary height. Fixed-height lists do not ask the event.
    if (FParts.Options().Style == lbOwnerDrawVariable) MeasureItem(static_cast<int32_t>(mis->itemID), h);
    // The target is unsigned, and a negative height from a handler would turn into a huge one.
    mis->itemHeight = static_cast<UINT>(std::max(0, h));
    Message.Message.Result = 1;
}

void TCustomClListBox::MeasureItem(int32_t Index, int32_t& Height) {
    FParts.Fire(FParts.Events().OnMeasureItem, "OnMeasureItem", this, Index, Height);
}

void TCustomClListBox::CNDrawItem(TWMDrawItem& Message) {
    const DRAWITEMSTRUCT* dis = Message.DrawItemStruct();
    if (dis == nullptr) return;
    // All row drawing comes in here, whatever the style: DrawOwnerRow works out the state and
    // calls DrawItem back with row, rectangle and state.
    Stdctrls::DrawOwnerRow(FCanvas.get(), this, *dis,
                           [this](int Index, const TRect& R, TOwnerDrawState S) { DrawItem(Index, R, S); });
    Message.Message.Result = 1;
}

// ---------------------------------------------------------------------------------------------------
// Fonts, colours, sizes

int32_t TCustomClListBox::FontTextHeight() {
    // The screen's context is used, so the height can be measured before the box has a window.
    HDC dc = Windows::GetDC(nullptr);
    if (dc == nullptr) return std::abs(GetFont()->GetHeight());
    const TReleaseDC release(nullptr, dc);
    // Declared after the release guard, so it is undone before it: the font leaves the context
    // before the context is given back.
    const TSelectObject font(dc, GetFont()->GetHandle());
    TEXTMETRICA tm{};
    Windows::GetTextMetrics(dc, &tm);
    return tm.tmHeight;
}

void TCustomClListBox::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    FCanvas->SetFont(GetFont());
    // A font of another text height makes rows as high as its text; a stream that is being read brings
    // its own row height.
    const int32_t height = FontTextHeight();
    // A font with the same text height, such as another colour, leaves the rows alone, along with
    // a height that a program has set.
    if (height == FParts.State().FontTextHeight) return;
    // The measured height is recorded even while loading, so that a later font of the same height
    // does not override the row height that was read.
    FParts.Set(KELVOR_PART(State.FontTextHeight), height, "CMFontChanged", pcNone);
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return;
    FParts.Set(KELVOR_PART(Options.ItemHeight), std::max(1, height), "CMFontChanged", pcNone);
    // The new height is sent to the existing window, without the rebuild that SetItemHeight does.
    if (HandleAllocated())
        Windows::SendMessage(GetHandle(), LB_SETITEMHEIGHT, 0, FParts.Options().ItemHeight);
}

void TCustomClListBox::CMParentFontChanged(TMessage& Message) {
    FListWindow.ParentFontChanged(Message, FSelectedFont.get());
}

void TCustomClListBox::CMParentColorChanged(TMessage& Message) {
    InheritedMessage(Message);
    // The parent's colour can be seen only through a transparent box, so other boxes need no
    // repaint for it.
    if (FParts.Options().Transparent) FParts.Changed("CMParentColorChanged", pcPaint);
}

void TCustomClListBox::CMCtl3DChanged(TMessage& Message) {
    // The sunken edge is chosen in CreateParams, so a single-line border needs a new window to
    // change. Without a window the next creation picks up the setting.
    if (Controls::NewStyleControls && FParts.Options().BorderStyle == bsSingle && HandleAllocated())
        RecreateWnd();
    InheritedMessage(Message);
}

void TCustomClListBox::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    // Columns are a share of the box's width and have to be worked out again after each resize.
    SetColumnWidth();
}

void TCustomClListBox::WMWindowPosChanged(TMessage& Message) {
    InheritedMessage(Message);
    // Moving the box changes which part of a background lies behind its children, so the box sends
    // itself the repaint message handled just below.
    Perform(Climgfrm::IFMRepaintChildren, 0, 0);
}

void TCustomClListBox::IFMRepaintChildren(TMessage& Message) {
    Clvclutils::RepaintChildren(this, Message);
}
