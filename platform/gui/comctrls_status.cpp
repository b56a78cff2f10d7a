// The ComCtrls unit: the status bar and its panels.
#include "platform/gui/comctrls.h"

#include "platform/gui/forms.h"
#include "platform/gui/paintmarks.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

using namespace Types;

namespace {

// Draws a bar along the bottom of a form, showing either a row of panels or one simple text, with
// an optional grip that sizes the form. The panels are items of a collection the bar owns; their
// setters report a change, and the collection's Update invalidates one panel or the whole bar.
// PanelRect is the shared geometry: Update uses it to choose what to repaint and Paint to place
// the panels, so both must agree on it. The grip's rectangle likewise serves drawing, the cursor
// and the mouse press.
constexpr int PanelTop = 2;
// Taken off the right end of a panel, not added to its width: a first panel of Width 50 covers 0
// .. 48 and the next one starts at 50.
constexpr int PanelGap = 2;

} // namespace

// ---------------------------------------------------------------------------------------------------
// TStatusPanel, TStatusPanels

TStatusPanel::TStatusPanel(TCollection* Collection) : TCollectionItem(Collection) {}

// Copies the fields directly instead of through the setters, so the copy reports one change rather
// than one per field. A source that is no status panel, null included, goes to the inherited
// Assign.
void TStatusPanel::Assign(TPersistent* Source) {
    if (auto* p = dynamic_cast<TStatusPanel*>(Source)) {
        FText = p->FText;
        FWidth = p->FWidth;
        FAlignment = p->FAlignment;
        FBevel = p->FBevel;
        FStyle = p->FStyle;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

AnsiString TStatusPanel::GetDisplayName() const {
    return FText.empty() ? TCollectionItem::GetDisplayName() : FText;
}

void TStatusPanel::SetText(const AnsiString& Value) {
    if (FText == Value) return;
    const Paintcheck::TChangeScope change(this, "SetText");
    FText = Value;
    Changed(false);
}

void TStatusPanel::SetWidth(int Value) {
    if (FWidth == Value) return;
    const Paintcheck::TChangeScope change(this, "SetWidth");
    FWidth = Value;
    // True because PanelRect adds up the widths of the panels before it: a new width moves every
    // panel to the right, while a new text or bevel concerns this panel alone.
    Changed(true);
}

void TStatusPanel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAlignment");
    FAlignment = Value;
    Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel Value) {
    if (FBevel == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBevel");
    FBevel = Value;
    Changed(false);
}

void TStatusPanel::SetStyle(TStatusPanelStyle Value) {
    if (FStyle == Value) return;
    const Paintcheck::TChangeScope change(this, "SetStyle");
    FStyle = Value;
    Changed(false);
}

// The function given to TCollection creates the items as TStatusPanel; the static_casts in Add,
// Insert and GetItem rely on that.
TStatusPanels::TStatusPanels(TStatusBar* StatusBar)
    : TCollection([](TCollection* C) -> TCollectionItem* { return new TStatusPanel(C); }),
      FStatusBar(StatusBar) {}

TStatusPanel* TStatusPanels::Add() {
    return static_cast<TStatusPanel*>(TCollection::Add());
}

TStatusPanel* TStatusPanels::AddItem(TStatusPanel* Item, int Index) {
    if (Item == nullptr) Item = new TStatusPanel(nullptr);
    Item->SetCollection(this);
    // A negative Index leaves the panel where SetCollection put it.
    if (Index >= 0) Item->SetIndex(Index);
    return Item;
}

TStatusPanel* TStatusPanels::Insert(int Index) {
    return static_cast<TStatusPanel*>(TCollection::Insert(Index));
}

TStatusPanel* TStatusPanels::GetItem(int Index) const {
    return static_cast<TStatusPanel*>(TCollection::GetItem(Index));
}

TPersistent* TStatusPanels::GetOwner() {
    return FStatusBar;
}

// A null Item stands for a change to the whole collection. The single-panel repaint needs a
// window, a visible rectangle and panel mode; otherwise the whole bar is invalidated. The
// background need not be erased, since Paint fills it.
void TStatusPanels::Update(TCollectionItem* Item) {
    if (FStatusBar == nullptr) return;
    if (Item != nullptr && FStatusBar->HandleAllocated()) {
        TRect r = FStatusBar->PanelRect(Item->GetIndex());
        if (!IsRectEmpty(r) && !FStatusBar->GetSimplePanel()) {
            Windows::InvalidateRect(FStatusBar->GetHandle(), &r, false);
            return;
        }
    }
    FStatusBar->Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// TStatusBar

const TMessageTable& TStatusBar::ClassMessages() {
    static const TMessageTable t(
        &TCustomControl::ClassMessages(),
        {KELVOR_ON(CM_FONTCHANGED, TStatusBar::CMFontChanged), KELVOR_ON(WM_SIZE, TStatusBar::WMSize),
         KELVOR_ON(WM_NCHITTEST, TStatusBar::WMNCHitTest), KELVOR_ON(WM_SETCURSOR, TStatusBar::WMSetCursor)});
    return t;
}

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    FColor = clBtnFace;
    FParentColor = false;
    // FColor was written directly above, so the brush is brought into line by hand.
    FBrush->SetColor(FColor);
    FHeight = 19;
    FWidth = 150;
    FAlign = alBottom;
    FAnchors = TAnchors{akLeft, akRight, akBottom};
    FPanels = std::make_unique<TStatusPanels>(this);
}

TStatusBar::~TStatusBar() {
    Destroying();
    // The window goes while the object is still a TStatusBar with its panels: messages sent during
    // its destruction may still reach the handlers here, and FPanels is released only after this
    // body.
    if (FHandle != nullptr) DestroyWindowHandle();
}

void TStatusBar::SetPanels(TStatusPanels* Value) {
    const Paintcheck::TChangeScope change(this, "SetPanels");
    // The bar keeps its own collection object and takes no ownership of Value.
    FPanels->Assign(Value);
}

void TStatusBar::SetSimplePanel(bool Value) {
    if (FSimplePanel == Value) return;
    const Paintcheck::TChangeScope change(this, "SetSimplePanel");
    FSimplePanel = Value;
    Invalidate();
}

void TStatusBar::SetSimpleText(const AnsiString& Value) {
    if (FSimpleText == Value) return;
    const Paintcheck::TChangeScope change(this, "SetSimpleText");
    FSimpleText = Value;
    // In panel mode the text is only stored; SetSimplePanel invalidates when it comes into view.
    if (FSimplePanel) Invalidate();
}

void TStatusBar::SetSizeGrip(bool Value) {
    if (FSizeGrip == Value) return;
    const Paintcheck::TChangeScope change(this, "SetSizeGrip");
    FSizeGrip = Value;
    Invalidate();
}

// The grip needs the bar to sit directly on a form with a sizeable border; inside a panel or other
// container the cast below gives null and there is none.
bool TStatusBar::ShowsSizeGrip() {
    if (!FSizeGrip) return false;
    // A maximised window cannot be sized by its corner: the grip goes, as on the desktop's own bars.
    auto* form = dynamic_cast<TCustomForm*>(FParent);
    return form != nullptr && form->GetWindowState() != wsMaximized &&
           (form->GetBorderStyle() == bsSizeable || form->GetBorderStyle() == bsSizeToolWin);
}

TRect TStatusBar::SizeGripRect() {
    if (!ShowsSizeGrip()) return TRect{};
    TRect c = GetClientRect();
    // A square no taller than the bar: a scroll bar width of 17 gives 17 in a bar 19 high, but 12
    // in one 12 high. Without a grip the empty rectangle contains no point, so the mouse tests
    // fail by themselves.
    int g = std::min(Windows::GetSystemMetrics(SM_CXVSCROLL), c.Height());
    return TRect{c.Right - g, c.Bottom - g, c.Right, c.Bottom};
}

TRect TStatusBar::PanelRect(int Index) {
    int n = FPanels->GetCount();
    if (Index < 0 || Index >= n) return TRect{};
    TRect c = GetClientRect();
    int right = c.Right - (ShowsSizeGrip() ? Windows::GetSystemMetrics(SM_CXVSCROLL) : 0);
    int x = 0;
    for (int i = 0; i < Index; ++i)
        x += FPanels->GetItem(i)->GetWidth();
    // The last panel ignores its Width and runs to the right edge or the grip. In a client 300
    // wide without a grip, widths 50, 80 and 50 give 0 .. 48, 50 .. 128 and 130 .. 298.
    int end = Index == n - 1 ? right : x + FPanels->GetItem(Index)->GetWidth();
    // The max keeps a panel pushed past the edge from getting a negative width; it comes out
    // empty, and Paint skips it.
    return TRect{x, PanelTop, std::max(x, end - PanelGap), c.Bottom};
}

void TStatusBar::DrawPanel(TStatusPanel* Panel, const TRect& Rect) {
    if (FOnDrawPanel)
        FOnDrawPanel(this, Panel, Rect);
    else
        GetCanvas()->FillRect(Rect);
}

void TStatusBar::Paint() {
    TCanvas* c = GetCanvas();
    TRect client = GetClientRect();
    c->GetBrush()->SetColor(GetColor());
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(client);
    c->SetFont(GetFont());
    auto drawText = [&](const AnsiString& Text, TRect R, TAlignment Alignment) {
        // Indexed by the alignment's value, so the order must follow TAlignment.
        static const UINT align[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
        InflateRect(R, -2, 0);
        HDC dc = c->GetHandle();
        Windows::SetBkMode(dc, TRANSPARENT);
        Windows::DrawText(dc, Text.c_str(), static_cast<int>(Text.size()), &R,
                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | align[Alignment]);
    };
    int gripW = ShowsSizeGrip() ? Windows::GetSystemMetrics(SM_CXVSCROLL) : 0;
    if (FSimplePanel) {
        TRect r{0, PanelTop, client.Right - gripW, client.Bottom};
        TRect edge = r;
        Windows::DrawEdge(c->GetHandle(), &edge, BDR_SUNKENOUTER, BF_RECT);
        InflateRect(r, -1, -1);
        drawText(FSimpleText, r, taLeftJustify);
    } else {
        for (int i = 0; i < FPanels->GetCount(); ++i) {
            TStatusPanel* p = FPanels->GetItem(i);
            TRect r = PanelRect(i);
            if (r.Right <= r.Left) continue;
            if (p->GetBevel() != pbNone) {
                TRect edge = r;
                Windows::DrawEdge(c->GetHandle(), &edge,
                                  p->GetBevel() == pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            }
            InflateRect(r, -1, -1);
            // The clip keeps long text or a program's handler inside the panel. IntersectClipRect
            // can only narrow the region, so without the restore the next panel would have nothing
            // left to draw on.
            int saved = Windows::SaveDC(c->GetHandle());
            Windows::IntersectClipRect(c->GetHandle(), r.Left, r.Top, r.Right, r.Bottom);
            if (p->GetStyle() == psOwnerDraw)
                DrawPanel(p, r);
            else
                drawText(p->GetText(), r, p->GetAlignment());
            Windows::RestoreDC(c->GetHandle(), saved);
            // RestoreDC also changes the selected pen, brush and font without the canvas knowing,
            // hence the refresh.
            c->Refresh();
        }
    }
    if (gripW > 0) {
        TRect grip = SizeGripRect();
        Windows::DrawFrameControl(c->GetHandle(), &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
}

// The size grip sizes the form as its bottom-right corner would: a press on it starts the window
// system's sizing of the form (the window manager's, on a desktop).
void TStatusBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !PtInRect(SizeGripRect(), {X, Y})) return;
    TCustomForm* form = Forms::GetParentForm(this);
    if (form == nullptr || !form->HandleAllocated()) return;
    // The inherited press may have captured the mouse; it is released because the system's sizing
    // takes the mouse over.
    if (GetMouseCapture()) SetMouseCapture(false);
    Windows::SendMessage(form->GetHandle(), WM_SYSCOMMAND, SC_SIZE + 8,
                         PointToLParam(ClientToScreen({X, Y})));
}

void TStatusBar::WMSetCursor(TMessage& Message) {
    TPoint p;
    Windows::GetCursorPos(p);
    // WParam is the window the cursor is over, so a child window on the bar keeps its own cursor.
    // Result 1 tells the system that the cursor is set.
    if (reinterpret_cast<HWND>(Message.WParam) == FHandle && PtInRect(SizeGripRect(), ScreenToClient(p))) {
        Windows::SetCursor(Windows::LoadCursor(nullptr, IDC_SIZENWSE));
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message);
}

void TStatusBar::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

void TStatusBar::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    // The last panel's end and the grip follow the client size, so the whole bar is drawn again.
    Invalidate();
}

void TStatusBar::WMNCHitTest(TWMNCHitTest& Message) {
    InheritedMessage(Message.Message);
}

// ---------------------------------------------------------------------------------------------------

const TClassInfo& TStatusPanel::ClassTypeInfo() {
    static const TClassInfo info("TStatusPanel", &TCollectionItem::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TStatusPanel, Alignment).SetDefault(taLeftJustify),
                                  KELVOR_PROPERTY(TStatusPanel, Bevel).SetDefault(pbLowered),
                                  KELVOR_PROPERTY(TStatusPanel, Style).SetDefault(psText),
                                  KELVOR_PROPERTY(TStatusPanel, Text), KELVOR_PROPERTY(TStatusPanel, Width)},
                                 TypInfo::CollectionItemFactory<TStatusPanel>());
    return info;
}

const TClassInfo& TStatusBar::ClassTypeInfo() {
    // The defaults for ParentColor, Align and Anchors repeat what the constructor sets; change
    // them together. Anchors is a set, so its default is given as bits.
    static const TClassInfo info(
        "TStatusBar", &TCustomControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(TStatusBar, Panels), KELVOR_PROPERTY(TStatusBar, SimplePanel).SetDefault(0),
         KELVOR_PROPERTY(TStatusBar, SimpleText), KELVOR_PROPERTY(TStatusBar, SizeGrip).SetDefault(1),
         KELVOR_PROPERTY(TStatusBar, ParentColor).SetDefault(0),
         KELVOR_PROPERTY(TStatusBar, Align).SetDefault(alBottom),
         KELVOR_PROPERTY(TStatusBar, Anchors)
             .SetDefault(static_cast<int32_t>(TAnchors{akLeft, akRight, akBottom}.ToBits()))},
        TypInfo::ComponentFactory<TStatusBar>());
    return info;
}

void TStatusBar::SetOnDrawPanel(TDrawPanelEvent Value) {
    Paintcheck::ChangeHandler(this, FOnDrawPanel, std::move(Value), "SetOnDrawPanel");
}
