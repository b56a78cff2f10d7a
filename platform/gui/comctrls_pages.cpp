// The ComCtrls unit: the page control and its tab sheets.
#include "platform/gui/comctrls.h"

#include "platform/gui/forms.h"
#include "platform/gui/menus.h"
#include "platform/gui/paintmarks.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

using namespace Types;

// ---------------------------------------------------------------------------------------------------
// TTabSheet

const TMessageTable& TTabSheet::ClassMessages() {
    static const TMessageTable t(&TWinControl::ClassMessages(),
                                 {KELVOR_ON(CM_TEXTCHANGED, TTabSheet::CMTextChanged),
                                  KELVOR_ON(CM_SHOWINGCHANGED, TTabSheet::CMShowingChanged)});
    return t;
}

// A new sheet starts hidden and fills its parent. It is shown when ChangeActivePage makes it the
// active page, so creating several sheets does not show them all at once.
TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
    FControlStyle = {csAcceptsControls, csNoDesignVisible, csCaptureMouse, csClickEvents, csDoubleClicks};
    FAlign = alClient;
    FAnchors = TAnchors{akLeft, akTop, akRight, akBottom};
    FVisible = false;
}

// Leaves the page control, which may then activate a neighbouring page. If the page control was
// destroyed first, its destructor has already cleared FPageControl and nothing is called here.
TTabSheet::~TTabSheet() {
    Destroying();
    if (FPageControl != nullptr) FPageControl->RemovePage(this);
}

void TTabSheet::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    // Without these class styles Windows does not repaint the whole sheet on each change of size,
    // only the part that was uncovered.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TTabSheet::ReadState(TReader* Reader) {
    // The sheet joins the page control that is being read as its parent before its own state is
    // read, so the inherited reading already finds it in place.
    if (auto* pc = dynamic_cast<TPageControl*>(Reader->GetParent())) SetPageControl(pc);
    TWinControl::ReadState(Reader);
}

// Moves the sheet between page controls, or out of one when Value is null. FPageControl itself is
// written by RemovePage and InsertPage, not here. The parent is set before InsertPage because that
// call may activate the sheet at once, which brings it to the front and makes it visible.
void TTabSheet::SetPageControl(TPageControl* Value) {
    if (FPageControl == Value) return;
    const Paintcheck::TChangeScope change(this, "SetPageControl");
    if (FPageControl != nullptr) FPageControl->RemovePage(this);
    SetParent(Value);
    if (Value != nullptr) Value->InsertPage(this);
}

// Position among all pages, those with hidden tabs included; GetTabIndex counts only the visible
// tabs. Gives -1 for a sheet without a page control.
int TTabSheet::GetPageIndex() const {
    if (FPageControl == nullptr) return -1;
    auto& p = FPageControl->FPages;
    auto it = std::find(p.begin(), p.end(), this);
    return it == p.end() ? -1 : static_cast<int>(it - p.begin());
}

void TTabSheet::SetPageIndex(int Value) {
    if (FPageControl == nullptr) return;
    const Paintcheck::TChangeScope change(this, "SetPageIndex");
    auto& p = FPageControl->FPages;
    int cur = GetPageIndex();
    // Out of range values go to the nearest end instead of failing: with four pages, 9 becomes 3
    // and -5 becomes 0.
    Value = std::clamp(Value, 0, static_cast<int>(p.size()) - 1);
    if (cur == Value || cur < 0) return;
    // Value is the position after the move. With A B C D, moving A to 2 first leaves B C D and
    // then gives B C A D. The active page is held by pointer, so reordering does not change which
    // page shows.
    p.erase(p.begin() + cur);
    p.insert(p.begin() + Value, this);
    FPageControl->UpdateTabs();
}

// Counts the visible tabs ahead of this one. With pages A, B and C where B's tab is hidden, C has
// page index 2 but tab index 1, and B has tab index -1.
int TTabSheet::GetTabIndex() const {
    if (FPageControl == nullptr || !FTabVisible) return -1;
    int i = 0;
    for (TTabSheet* s : FPageControl->FPages) {
        if (s == this) return i;
        if (s->FTabVisible) ++i;
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool Value) {
    if (FTabVisible == Value) return;
    const Paintcheck::TChangeScope change(this, "SetTabVisible");
    // The flag changes before the search below, so FindNextPage passes over this sheet. If no
    // other tab is visible it returns null and the control is left with no active page.
    FTabVisible = Value;
    if (FPageControl == nullptr) return;
    if (!Value && FPageControl->FActivePage == this)
        FPageControl->ChangeActivePage(FPageControl->FindNextPage(this, true, true));
    // A tab that appears while nothing is active becomes the active page, by the same rule
    // InsertPage follows.
    if (Value && FPageControl->FActivePage == nullptr) FPageControl->ChangeActivePage(this);
    FPageControl->UpdateTabs();
}

// The caption sets the tab's width when no fixed width is given, so a new text can move the tabs
// after it and make the row overflow or fit again.
void TTabSheet::CMTextChanged(TMessage&) {
    if (FPageControl != nullptr) FPageControl->UpdateTabs();
}

// The inherited handling runs first, and FShowing is read after it to choose between the two
// events. They follow the sheet's real showing state, so they also come when the page is switched
// by code.
void TTabSheet::CMShowingChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (FShowing) {
        if (FOnShow) FOnShow(this);
    } else {
        if (FOnHide) FOnHide(this);
    }
}

// ---------------------------------------------------------------------------------------------------
// TPageControl

const TMessageTable& TPageControl::ClassMessages() {
    static const TMessageTable t(
        &TCustomControl::ClassMessages(),
        {KELVOR_ON(CM_DIALOGKEY, TPageControl::CMDialogKey),
         KELVOR_ON(CM_DIALOGCHAR, TPageControl::CMDialogChar),
         KELVOR_ON(CM_FONTCHANGED, TPageControl::CMFontChanged),
         KELVOR_ON(WM_GETDLGCODE, TPageControl::WMGetDlgCode), KELVOR_ON(WM_TIMER, TPageControl::WMTimer),
         KELVOR_ON(CM_ENTER, TPageControl::CMEnter), KELVOR_ON(CM_EXIT, TPageControl::CMExit)});
    return t;
}

TPageControl::TPageControl(TComponent* AOwner) : TCustomControl(AOwner) {
    // csOpaque goes with Paint, which starts by filling the client area.
    FControlStyle = {csAcceptsControls, csDoubleClicks, csCaptureMouse, csClickEvents, csOpaque};
    FWidth = 289;
    FHeight = 193;
    FTabStop = true;
}

TPageControl::~TPageControl() {
    Destroying();
    // Clearing the back pointers keeps sheets that are destroyed later from calling RemovePage on
    // a control that is already being torn down.
    for (TTabSheet* s : FPages)
        s->FPageControl = nullptr;
    FPages.clear();
    FActivePage = nullptr;
}

TTabSheet* TPageControl::GetPages(int Index) const {
    if (Index < 0 || Index >= GetPageCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FPages[static_cast<size_t>(Index)];
}

// The tabs in page order. An index into this list is a tab index, the same one that TabRow's
// rectangles, IndexOfTabAt and TTabSheet::GetTabIndex use.
std::vector<TTabSheet*> TPageControl::VisibleTabs() const {
    std::vector<TTabSheet*> v;
    for (TTabSheet* s : FPages)
        if (s->FTabVisible) v.push_back(s);
    return v;
}

// Appends the page at the end and records the control in it. Activation here goes straight to
// ChangeActivePage, so neither OnChanging nor OnChange is raised.
void TPageControl::InsertPage(TTabSheet* Page) {
    FPages.push_back(Page);
    Page->FPageControl = this;
    // The first page with a tab shows, as the first tab of a tab control is selected.
    if (FActivePage == nullptr && Page->FTabVisible) ChangeActivePage(Page);
    UpdateTabs();
}

void TPageControl::RemovePage(TTabSheet* Page) {
    // The successor is looked up while the page is still in the list, since the search starts from
    // its position. With A B C, removing B gives C and removing C wraps round to A. A lone visible
    // page finds itself, which the next line turns into null.
    TTabSheet* next = FindNextPage(Page, true, true);
    if (next == Page) next = nullptr;
    Page->FPageControl = nullptr;
    FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
    if (FActivePage == Page) {
        // Cleared first so that ChangeActivePage does not try to move the focus out of the
        // departing page or hide it. A control that is being destroyed activates no successor.
        FActivePage = nullptr;
        if (!ComponentState().Contains(csDestroying)) ChangeActivePage(next);
    }
    UpdateTabs();
}

// The tab row can change height, appear or vanish, which moves the area left for the sheets. So
// the children are realigned as well as the tabs repainted.
void TPageControl::UpdateTabs() {
    if (ComponentState().Contains(csDestroying)) return;
    Realign();
    Invalidate();
}

// Walks round the pages in a circle and tests CurPage last, so it can return CurPage itself when
// nothing else qualifies. Null means that there are no pages or that none has a visible tab when
// that is asked for.
TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) {
    int n = GetPageCount();
    if (n == 0) return nullptr;
    auto it = std::find(FPages.begin(), FPages.end(), CurPage);
    // An unknown or null CurPage starts just outside the end, so the first step lands on page 0
    // going forward and on page n - 1 going back.
    int start = it == FPages.end() ? (GoForward ? n - 1 : 0) : static_cast<int>(it - FPages.begin());
    int i = start;
    do {
        i = GoForward ? (i + 1) % n : (i + n - 1) % n;
        TTabSheet* p = FPages[static_cast<size_t>(i)];
        if (!CheckTabVisible || p->FTabVisible) return p;
    } while (i != start);
    return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
    UserSelectPage(FindNextPage(FActivePage, GoForward, CheckTabVisible));
}

// The route for clicks, keys and accelerators: OnChanging may refuse, then the page changes, then
// OnChange follows. Setting ActivePage or an index from code bypasses both events. Null and the
// page already active are ignored.
void TPageControl::UserSelectPage(TTabSheet* Page) {
    if (Page != nullptr && Page != FActivePage && CanChange()) {
        ChangeActivePage(Page);
        Change();
    }
}

// Does the switch for every route. A focused control inside the old page must give up the focus
// before the page is hidden, so the focus first goes to the old page itself; if the form does not
// accept that, the switch is abandoned with nothing changed.
void TPageControl::ChangeActivePage(TTabSheet* Page) {
    if (FActivePage == Page) return;
    TCustomForm* form = Forms::GetParentForm(this);
    if (form != nullptr && FActivePage != nullptr && FActivePage->ContainsControl(form->GetActiveControl())) {
        form->SetActiveControl(FActivePage);
        if (form->GetActiveControl() != FActivePage) return;
    }
    if (Page != nullptr) {
        // The new page is shown before the old one is hidden, so the focus has somewhere to go and
        // the area is not left empty in between. If the new page cannot take the focus, the page
        // control does.
        Page->BringToFront();
        Page->SetVisible(true);
        if (form != nullptr && FActivePage != nullptr && form->GetActiveControl() == FActivePage)
            form->SetActiveControl(Page->CanFocus() ? static_cast<TWinControl*>(Page) : this);
    }
    if (FActivePage != nullptr) FActivePage->SetVisible(false);
    // The new tab comes into view by the least scroll from where the row is now.
    if (HandleAllocated()) FFirstTab = TabRow().First;
    FActivePage = Page;
    FShowActiveTab = true;
    // The focus rests on the new page itself at this point and is passed on to its first control.
    if (form != nullptr && FActivePage != nullptr && form->GetActiveControl() == FActivePage)
        FActivePage->SelectFirst();
    Invalidate();
}

// A page that belongs to another control is ignored, while null leaves no page active.
void TPageControl::SetActivePage(TTabSheet* Page) {
    if (Page != nullptr && Page->FPageControl != this) return;
    const Paintcheck::TChangeScope change(this, "SetActivePage");
    if (Page == FActivePage && !FShowActiveTab) {
        // Selecting the active page again brings its tab back into view.
        FShowActiveTab = true;
        Invalidate();
    }
    ChangeActivePage(Page);
}

int TPageControl::GetActivePageIndex() const {
    return FActivePage != nullptr ? FActivePage->GetPageIndex() : -1;
}

// Counts all pages. An index out of range clears the active page rather than being clamped or
// raising an error.
void TPageControl::SetActivePageIndex(int Value) {
    const Paintcheck::TChangeScope change(this, "SetActivePageIndex");
    SetActivePage(Value >= 0 && Value < GetPageCount() ? FPages[static_cast<size_t>(Value)] : nullptr);
}

int TPageControl::GetTabIndex() const {
    return FActivePage != nullptr ? FActivePage->GetTabIndex() : -1;
}

// Counts visible tabs only, so it can name a different page than the same number given to
// SetActivePageIndex. Out of range clears the active page.
void TPageControl::SetTabIndex(int Value) {
    const Paintcheck::TChangeScope change(this, "SetTabIndex");
    std::vector<TTabSheet*> tabs = VisibleTabs();
    SetActivePage(Value >= 0 && Value < static_cast<int>(tabs.size()) ? tabs[static_cast<size_t>(Value)]
                                                                      : nullptr);
}

void TPageControl::SetTabHeight(int Value) {
    if (FTabHeight == Value) return;
    const Paintcheck::TChangeScope change(this, "SetTabHeight");
    // 0 means that the height is measured from the font; negative values are stored as 0.
    FTabHeight = std::max(0, Value);
    UpdateTabs();
}

void TPageControl::SetTabWidth(int Value) {
    if (FTabWidth == Value) return;
    const Paintcheck::TChangeScope change(this, "SetTabWidth");
    // 0 means that each tab is as wide as its own caption plus padding.
    FTabWidth = std::max(0, Value);
    UpdateTabs();
}

void TPageControl::SetStyle(TTabStyle Value) {
    if (FStyle == Value) return;
    const Paintcheck::TChangeScope change(this, "SetStyle");
    FStyle = Value;
    UpdateTabs();
}

bool TPageControl::CanChange() {
    bool allow = true;
    if (FOnChanging) FOnChanging(this, allow);
    return allow;
}

void TPageControl::Change() {
    if (FOnChange) FOnChange(this);
}

namespace {

// Shared by TabRow, DisplayRect and Paint so that the tabs, the frame and the sheets agree on
// where the row ends. The font is set before measuring because the canvas may hold another one. A
// text height of 13 gives a row of 20.
int TabRowHeight(TPageControl* P, int FixedHeight) {
    if (FixedHeight > 0) return FixedHeight;
    P->GetCanvas()->SetFont(P->GetFont());
    return P->GetCanvas()->TextHeight("Wg") + 7;
}

} // namespace

// Lays out the row afresh on each call; painting, hit testing and scrolling all use it, so they
// cannot disagree. It reads FFirstTab and FShowActiveTab but changes neither.
TPageControl::TTabRow TPageControl::TabRow() {
    TTabRow row;
    std::vector<TTabSheet*> tabs = VisibleTabs();
    if (tabs.empty()) return row;
    GetCanvas()->SetFont(GetFont());
    int h = TabRowHeight(this, FTabHeight);
    int x = 2;
    for (TTabSheet* tab : tabs) {
        int w =
            FTabWidth > 0 ? FTabWidth : GetCanvas()->TextWidth(Menus::StripHotkey(tab->GetCaption())) + 12;
        row.Tabs.push_back(TRect{x, 2, x + w, 2 + h});
        x += w;
    }
    TRect client = TCustomControl::GetClientRect();
    row.Right = client.Right - 2;
    row.Clip = client.Right;
    int n = static_cast<int>(row.Tabs.size());
    if (row.Tabs.back().Right <= row.Right) return row;
    // The tabs overflow: an arrow pair at the right end of the row scrolls it by whole tabs.
    row.Scrolls = true;
    int s = std::clamp(h - 4, 8, 18);
    int top = 2 + (h - s) / 2;
    // With a client width of 200 and h = 20, s is 16: Next spans 182 to 198, Prev 166 to 182, Clip
    // is 164 and Right is 162. Tabs are drawn up to Clip, but count as fully shown only up to
    // Right.
    row.Next = TRect{client.Right - 2 - s, top, client.Right - 2, top + s};
    row.Prev = TRect{row.Next.Left - s, top, row.Next.Left, top + s};
    row.Clip = row.Prev.Left - 2;
    row.Right = row.Clip - 2;
    // Tells whether tabs First to Last fit whole when First is moved to the left margin of 2.
    auto fits = [&](int First, int Last) {
        return row.Tabs[static_cast<size_t>(Last)].Right - row.Tabs[static_cast<size_t>(First)].Left + 2 <=
               row.Right;
    };
    // The furthest useful scroll: the smallest first tab that still shows the last one whole. Five
    // tabs of 60 with Right = 162 give 3, since tabs 3 and 4 need 122 but 2 to 4 need 182.
    // Starting at n - 1 keeps the last tab reachable even if it is wider than the row.
    row.MaxFirst = n - 1;
    while (row.MaxFirst > 0 && fits(row.MaxFirst - 1, n - 1))
        --row.MaxFirst;
    int first = std::clamp(FFirstTab, 0, row.MaxFirst);
    int active = GetTabIndex();
    if (FShowActiveTab && active >= 0) {
        // The least scroll that shows the whole active tab.
        if (active < first) first = active;
        // With the same five tabs, first = 0 and tab 3 active, the needed widths are 242, 182 and
        // 122, so the row stops at first = 2. The loop ends at the active tab even when that one
        // alone is too wide.
        while (first < active && !fits(first, active))
            ++first;
    }
    row.First = first;
    // Tabs before the first one get positions left of the margin, which is why loops over the
    // rectangles start at row.First.
    int shift = row.Tabs[static_cast<size_t>(first)].Left - 2;
    for (TRect& r : row.Tabs)
        OffsetRect(r, -shift, 0);
    return row;
}

// Index counts visible tabs. In a scrolled row the rectangle may lie left of the control or beyond
// Clip. An index out of range gives an empty one.
TRect TPageControl::TabRect(int Index) {
    std::vector<TRect> rects = TabRow().Tabs;
    return Index >= 0 && Index < static_cast<int>(rects.size()) ? rects[static_cast<size_t>(Index)] : TRect{};
}

int TPageControl::IndexOfTabAt(int X, int Y) {
    TTabRow row = TabRow();
    // From Clip on the arrows cover the row, so a tab that continues beneath them cannot be hit
    // there.
    if (X >= row.Clip) return -1;
    for (int i = row.First; i < static_cast<int>(row.Tabs.size()); ++i)
        if (PtInRect(row.Tabs[static_cast<size_t>(i)], {X, Y})) return i;
    return -1;
}

int TPageControl::GetFirstVisibleTab() {
    return TabRow().First;
}

TRect TPageControl::ScrollArrowsRect() {
    TTabRow row = TabRow();
    return row.Scrolls ? TRect{row.Prev.Left, row.Prev.Top, row.Next.Right, row.Next.Bottom} : TRect{};
}

void TPageControl::SetFirstVisibleTab(int Value) {
    const Paintcheck::TChangeScope change(this, "SetFirstVisibleTab");
    TTabRow row = TabRow();
    Value = std::clamp(Value, 0, row.MaxFirst);
    // Lets the active tab scroll out of view; with the flag set, TabRow would pull the row back to
    // it. The row was read before this, so row.First is the position now on screen and the repaint
    // is skipped when it stays the same.
    FShowActiveTab = false;
    FFirstTab = Value;
    if (Value != row.First) Invalidate();
}

// The area for the sheets: below the tab row, with a margin of 4. A client area of 289 by 193 and
// a row height of 20 give 4, 26, 285, 189. Without visible tabs the row takes no space, and the
// max calls keep a tiny control from giving an inverted rectangle.
TRect TPageControl::DisplayRect() {
    TRect c = TCustomControl::GetClientRect();
    int top = VisibleTabs().empty() ? 0 : 2 + TabRowHeight(this, FTabHeight);
    return TRect{c.Left + 4, top + 4, std::max(c.Left + 4, c.Right - 4), std::max(top + 4, c.Bottom - 4)};
}

void TPageControl::AdjustClientRect(TRect& Rect) {
    // The incoming rectangle is replaced, not narrowed. This is what places sheets aligned to the
    // client area inside the frame.
    Rect = DisplayRect();
}

void TPageControl::Paint() {
    TCanvas* c = GetCanvas();
    TRect client = GetClientRect();
    c->GetBrush()->SetColor(GetColor());
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(client);
    std::vector<TTabSheet*> tabs = VisibleTabs();
    int top = tabs.empty() ? 0 : 2 + TabRowHeight(this, FTabHeight);
    TRect frame{0, top, client.Right, client.Bottom};
    HDC dc = c->GetHandle();
    Windows::DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT | BF_SOFT);
    int active = GetTabIndex();
    c->SetFont(GetFont());
    TTabRow row = TabRow();
    const std::vector<TRect>& rects = row.Tabs;
    // The tabs' outlines: light left and top with cut corners, dark right.
    HPEN light = Windows::CreatePen(PS_SOLID, 1, Windows::GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN shadow = Windows::CreatePen(PS_SOLID, 1, Windows::GetSysColor(COLOR_BTNSHADOW));
    HPEN dark = Windows::CreatePen(PS_SOLID, 1, Windows::GetSysColor(COLOR_3DDKSHADOW));
    // Tabs and rectangles share one index, as both come from VisibleTabs.
    for (int i = row.First; i < static_cast<int>(tabs.size()); ++i) {
        TRect r = rects[static_cast<size_t>(i)];
        if (r.Left >= row.Clip) break;
        bool sel = i == active;
        if (sel) {
            // The selected tab is larger than the others and reaches one pixel lower, which covers
            // the frame's top line and joins the tab to its page.
            InflateRect(r, 2, 0);
            r.Top -= 2;
            r.Bottom += 1;
        }
        dc = c->GetHandle();
        TRect fill{r.Left, r.Top, r.Right, r.Bottom};
        Windows::FillRect(dc, &fill, GetBrush()->GetHandle());
        HGDIOBJ old = Windows::SelectObject(dc, light);
        Windows::MoveToEx(dc, r.Left, r.Bottom - 1, nullptr);
        Windows::LineTo(dc, r.Left, r.Top + 2);
        Windows::LineTo(dc, r.Left + 2, r.Top);
        Windows::LineTo(dc, r.Right - 2, r.Top);
        Windows::SelectObject(dc, dark);
        Windows::MoveToEx(dc, r.Right - 2, r.Top + 1, nullptr);
        Windows::LineTo(dc, r.Right - 1, r.Top + 2);
        Windows::LineTo(dc, r.Right - 1, r.Bottom);
        Windows::SelectObject(dc, shadow);
        Windows::MoveToEx(dc, r.Right - 2, r.Top + 2, nullptr);
        Windows::LineTo(dc, r.Right - 2, r.Bottom);
        // The pens must not be selected in the device context when they are deleted after the
        // loop.
        Windows::SelectObject(dc, old);
        AnsiString text = tabs[static_cast<size_t>(i)]->GetCaption();
        TRect t{r.Left, r.Top + 1, r.Right, sel ? r.Bottom - 1 : r.Bottom};
        Windows::SetBkMode(dc, TRANSPARENT);
        Windows::SetTextColor(dc, Graphics::ColorToRGB(GetEnabled() ? GetFont()->GetColor() : clGrayText));
        Windows::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &t,
                          DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        if (sel && Focused()) {
            // The caption is measured so that the focus rectangle sits centred around it, 2 pixels
            // wider on each side and 1 higher above and below: a text of 40 by 13 gets 44 by 15.
            TRect calc{0, 0, 0, 0};
            Windows::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &calc,
                              DT_SINGLELINE | DT_CALCRECT);
            TRect f{t.Left + (t.Width() - calc.Width()) / 2 - 2, t.Top + (t.Height() - calc.Height()) / 2 - 1,
                    0, 0};
            f.Right = f.Left + calc.Width() + 4;
            f.Bottom = f.Top + calc.Height() + 2;
            Windows::DrawFocusRect(dc, &f);
        }
    }
    Windows::DeleteObject(light);
    Windows::DeleteObject(shadow);
    Windows::DeleteObject(dark);
    // Drawn last, because the arrows have to cover the tab that is cut at Clip.
    if (row.Scrolls) PaintScrollArrows(row);
}

// The arrow pair covers the row from Clip to the right edge (a tab cut there shows only its left part);
// an arrow that cannot scroll further is drawn disabled.
void TPageControl::PaintScrollArrows(const TTabRow& Row) {
    HDC dc = GetCanvas()->GetHandle();
    TRect cover{Row.Clip, 0, TCustomControl::GetClientRect().Right, Row.Tabs.front().Bottom};
    Windows::FillRect(dc, &cover, GetBrush()->GetHandle());
    UINT off = GetEnabled() ? 0u : DFCS_INACTIVE;
    // An arrow looks pressed only while it is the held one and the pointer is still over it.
    auto pushed = [this](int Arrow) { return FHeldArrow == Arrow && FHeldArrowPressed ? DFCS_PUSHED : 0u; };
    TRect prev = Row.Prev, next = Row.Next;
    Windows::DrawFrameControl(dc, &prev, DFC_SCROLL,
                              DFCS_SCROLLLEFT | (Row.First > 0 ? off | pushed(-1) : DFCS_INACTIVE));
    Windows::DrawFrameControl(dc, &next, DFC_SCROLL,
                              DFCS_SCROLLRIGHT |
                                  (Row.First < Row.MaxFirst ? off | pushed(1) : DFCS_INACTIVE));
}

// Computed afresh, since the row may change during the hold. If the tabs no longer overflow the
// rectangle is empty, and MouseMove then treats the pointer as off the arrow.
TRect TPageControl::HeldArrowRect() {
    TTabRow row = TabRow();
    if (!row.Scrolls || FHeldArrow == 0) return TRect{};
    return FHeldArrow < 0 ? row.Prev : row.Next;
}

void TPageControl::StepHeldArrow() {
    // FHeldArrow is -1 or 1 and so serves as the step too. SetFirstVisibleTab clamps the result,
    // so holding an arrow at either end does nothing more.
    SetFirstVisibleTab(GetFirstVisibleTab() + FHeldArrow);
}

// Ends the hold and stops its timer. It may be called when nothing is held, as MouseUp does for
// every left release.
void TPageControl::ReleaseHeldArrow() {
    if (FHeldArrow == 0) return;
    FHeldArrow = 0;
    FHeldArrowPressed = false;
    if (HandleAllocated()) Windows::KillTimer(GetHandle(), THeldRepeat::TimerId);
    Invalidate();
}

void TPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    TTabRow row = TabRow();
    // The arrows are tested before the tabs, and a press on one neither takes the focus nor
    // changes the page.
    int arrow = !row.Scrolls ? 0 : PtInRect(row.Prev, {X, Y}) ? -1 : PtInRect(row.Next, {X, Y}) ? 1 : 0;
    if (arrow != 0) {
        // The arrow scrolls once now and again while it is held, like a scroll bar's.
        FHeldArrow = arrow;
        FHeldArrowPressed = true;
        Invalidate();
        StepHeldArrow();
        if (HandleAllocated())
            Windows::SetTimer(GetHandle(), THeldRepeat::TimerId, THeldRepeat::FirstDelay, nullptr);
        return;
    }
    int i = IndexOfTabAt(X, Y);
    if (i < 0) return;
    if (CanFocus() && !Focused()) SetFocus();
    UserSelectPage(VisibleTabs()[static_cast<size_t>(i)]);
}

// Sliding off a held arrow pauses the scrolling without ending the hold; sliding back on resumes
// it.
void TPageControl::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (FHeldArrow == 0) return;
    bool over = PtInRect(HeldArrowRect(), {X, Y});
    if (over == FHeldArrowPressed) return;
    FHeldArrowPressed = over;
    Invalidate();
}

void TPageControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) ReleaseHeldArrow();
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TPageControl::WMTimer(TMessage& Message) {
    if (Message.WParam != THeldRepeat::TimerId) return;
    // The capture lost (another window took it, a dialog came up) ends the repeat as a release does.
    if (FHeldArrow == 0 || !GetMouseCapture()) {
        ReleaseHeldArrow();
        return;
    }
    // Setting a timer with the same window and id replaces the old one, so the longer first delay
    // gives way to the repeat interval. The timer keeps running while the pointer is off the
    // arrow, so that scrolling can resume.
    Windows::SetTimer(GetHandle(), THeldRepeat::TimerId, THeldRepeat::Interval, nullptr);
    if (FHeldArrowPressed) StepHeldArrow();
}

void TPageControl::KeyDown(uint16_t& Key, TShiftState Shift) {
    // Runs first and gets Key by reference, so the inherited handling can change the key before it
    // is tested here.
    TCustomControl::KeyDown(Key, Shift);
    if (Key == VK_RIGHT || Key == VK_DOWN)
        SelectNextPage(true);
    else if (Key == VK_LEFT || Key == VK_UP)
        SelectNextPage(false);
}

void TPageControl::CMDialogKey(TWMKey& Message) {
    // Ctrl+Tab works from a control on a page as well as from the tabs themselves. A negative key
    // state means that the key is down, so Shift turns the direction back.
    bool inside = Focused() || (HandleAllocated() && Windows::IsChild(GetHandle(), Windows::GetFocus()));
    if (inside && Message.CharCode() == VK_TAB && Windows::GetKeyState(VK_CONTROL) < 0) {
        SelectNextPage(Windows::GetKeyState(VK_SHIFT) >= 0);
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

// The first visible tab whose caption has the typed accelerator wins. The key counts as handled
// even if OnChanging refuses the switch.
void TPageControl::CMDialogChar(TWMKey& Message) {
    for (TTabSheet* p : VisibleTabs())
        if (Menus::IsAccel(Message.CharCode(), p->GetCaption()) && CanFocus()) {
            UserSelectPage(p);
            Message.Result = 1;
            return;
        }
    InheritedMessage(Message.Message);
}

// Measured tab widths and row height depend on the font, so the sheets may have to move too.
void TPageControl::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    UpdateTabs();
}

void TPageControl::WMGetDlgCode(TMessage& Message) {
    // Asks for the arrow keys, which dialog navigation would otherwise take before KeyDown sees
    // them.
    Message.Result = DLGC_WANTARROWS;
}

void TPageControl::CMEnter(TMessage& Message) {
    // Paint draws the focus rectangle only while the control has the focus, so entering and
    // leaving both need a repaint.
    InheritedMessage(Message);
    Invalidate();
}

void TPageControl::CMExit(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------

const TClassInfo& TTabSheet::ClassTypeInfo() {
    // The defaults repeat the constructor's values and must change together with them. PageControl
    // is not stored because ReadState takes it from the parent, and PageIndex because InsertPage
    // appends pages in the order they arrive.
    static const TClassInfo info(
        "TTabSheet", &TWinControl::ClassTypeInfo(),
        {TypInfo::CustomProperty<TTabSheet, AnsiString>(
             "Caption", [](TTabSheet* O) { return O->GetCaption(); },
             [](TTabSheet* O, AnsiString V) { O->SetCaption(V); }),
         KELVOR_PROPERTY(TTabSheet, ImageIndex).SetDefault(-1),
         KELVOR_PROPERTY(TTabSheet, PageControl).SetStored(false),
         KELVOR_PROPERTY(TTabSheet, PageIndex).SetStored(false),
         KELVOR_PROPERTY(TTabSheet, TabVisible).SetDefault(1),
         KELVOR_PROPERTY(TTabSheet, Align).SetDefault(alClient),
         KELVOR_PROPERTY(TTabSheet, Anchors)
             .SetDefault(static_cast<int32_t>(TAnchors{akLeft, akTop, akRight, akBottom}.ToBits())),
         KELVOR_PROPERTY(TTabSheet, Visible).SetDefault(0)},
        TypInfo::ComponentFactory<TTabSheet>());
    return info;
}

const TClassInfo& TPageControl::ClassTypeInfo() {
    // As with the sheets, the defaults given here have to match the state of a newly built
    // control, such as the tab stop set in the constructor.
    static const TClassInfo info("TPageControl", &TCustomControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TPageControl, ActivePage),
                                  KELVOR_PROPERTY(TPageControl, Style).SetDefault(tsTabs),
                                  KELVOR_PROPERTY(TPageControl, TabHeight).SetDefault(0),
                                  KELVOR_PROPERTY(TPageControl, TabWidth).SetDefault(0),
                                  KELVOR_PROPERTY(TPageControl, TabStop).SetDefault(1)},
                                 TypInfo::ComponentFactory<TPageControl>());
    return info;
}

void TTabSheet::SetImageIndex(int Value) {
    Paintcheck::ChangeField(this, FImageIndex, std::move(Value), "SetImageIndex");
}

void TTabSheet::SetOnShow(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnShow, std::move(Value), "SetOnShow");
}

void TTabSheet::SetOnHide(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnHide, std::move(Value), "SetOnHide");
}

void TPageControl::SetOnChange(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnChange, std::move(Value), "SetOnChange");
}

// The handler receives a flag that starts as true and clears it to keep the current page. Without
// a handler every change is allowed.
void TPageControl::SetOnChanging(TTabChangingEvent Value) {
    Paintcheck::ChangeHandler(this, FOnChanging, std::move(Value), "SetOnChanging");
}
