// The control library's hint window and the packed Unicode hint.
#include "controls/foundation/clhintwnd.h"

#include "controls/foundation/clvclutils.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"

namespace {

// What a hint text needs around it: 6 pixels across, 2 down.
constexpr int MarginWidth = 6;
constexpr int MarginHeight = 2;
// The width at which a changed text or wrap setting is measured.
constexpr int ResizeWidth = 10000;

} // namespace

const TMessageTable& TClHintWindow::ClassMessages() {
    static const TMessageTable t(&THintWindow::ClassMessages(),
                                 {KELVOR_ON(CM_TEXTCHANGED, TClHintWindow::CMTextChanged),
                                  KELVOR_ON(WM_NCHITTEST, TClHintWindow::WMNCHitTest)});
    return t;
}

const TClassInfo& TClHintWindow::ClassTypeInfo() {
    static const TClassInfo info(
        "TClHintWindow", &THintWindow::ClassTypeInfo(),
        {KELVOR_PROPERTY(TClHintWindow, Font), KELVOR_PROPERTY(TClHintWindow, WordWrap).SetDefault(0),
         KELVOR_PROPERTY(TClHintWindow, WideCaption), KELVOR_PROPERTY(TClHintWindow, IsHTML).SetDefault(0),
         KELVOR_PROPERTY(TClHintWindow, Visible).SetDefault(0),
         KELVOR_PROPERTY(TClHintWindow, ParentColor).SetDefault(0)},
        TypInfo::ComponentFactory<TClHintWindow>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool ClHintWindowRegistered =
    (Classes::RegisterClass(TClHintWindow::ClassTypeInfo()), true);

TClHintWindow::TClHintWindow(TComponent* AOwner)
    : THintWindow(AOwner), FRender(std::make_unique<TClHTMLRender>()) {
    // The owner is asked while a text is prepared (in the layout step); the paint draws the pictures it
    // gave then.
    FRender->SetOnImageNeeded([this](TObject* Sender, const TClFString& Src, TBitmap*& Image) {
        TriggerImageNeededEvent(Sender, Src, Image);
    });
}

TClHintWindow::~TClHintWindow() = default;

void TClHintWindow::SetWordWrap(bool Value) {
    // The fit runs only when Set reports true, and it measures the stored caption under the new
    // wrap setting.
    if (FParts.Set(KELVOR_PART(Options.WordWrap), Value, "SetWordWrap")) FitToCaption();
}

void TClHintWindow::SetWideCaption(const WideString& Value) {
    // Sent as a message so that a changed caption is resized in one place, CMTextChanged.
    if (FParts.Set(KELVOR_PART(Options.WideCaption), Value, "SetWideCaption")) Perform(CM_TEXTCHANGED, 0, 0);
}

void TClHintWindow::SetIsHTML(bool Value) {
    // Unlike the two setters above, this one does not measure again, so the window keeps its size
    // until the next fit or placement.
    FParts.Set(KELVOR_PART(Options.IsHTML), Value, "SetIsHTML");
}

void TClHintWindow::CMTextChanged(TMessage& Message) {
    // The framework's hint window sizes itself for its ANSI caption; this one shows WideCaption.
    DispatchFrom(&TCustomControl::ClassMessages(), Message);
    FitToCaption();
}

void TClHintWindow::FitToCaption() {
    // ActivateHintW stores the caption through SetWideCaption, which leads back here; without this
    // test the window would be resized to the width of the unwrapped text instead of the caller's
    // rectangle.
    if (FActivating) return;
    TRect r = CalcHintRectW(ResizeWidth, FParts.Options().WideCaption, nullptr);
    SetBounds(GetLeft(), GetTop(), r.Right, r.Bottom);
}

void TClHintWindow::SetRendererDefaults() {
    TClHTMLData* d = FRender->GetCurrentData();
    if (d == nullptr) return;
    TFont* f = GetFont();
    d->DefaultColor = f->GetColor();
    d->DefaultBgColor = GetColor();
    d->Charset = f->GetCharset();
    d->DefaultStyle = f->GetStyle();
    d->DefaultHeight = f->GetHeight();
    d->DefaultFont = f->GetName();
}

// Holds the values SetRendererDefaults hands to the renderer, plus the text. The two must stay in
// step: a default set there but left out here could change without EnsureLayout noticing.
TClHintWindowText TClHintWindow::LayoutWanted() {
    const TFont* f = GetFont();
    TClHintWindowText l;
    l.Text = FParts.Options().WideCaption;
    l.Color = f->GetColor();
    l.BgColor = GetColor();
    l.Charset = f->GetCharset();
    l.Style = f->GetStyle();
    l.Height = f->GetHeight();
    l.FontName = f->GetName();
    return l;
}

void TClHintWindow::LayOutUpdateArea(const TRect&) {
    EnsureLayout();
}

// The layout comes back with Prepared still false. EnsureLayout sets it for the caption, while
// CalcHintRectW leaves it false, which is how measuring a text forces the caption to be laid out
// again.
TClHintWindowLayout& TClHintWindow::Prepare(const WideString& Text) {
    // A refused text leaves the layout unprepared (the renderer keeps what it had), so that the next
    // step tries again.
    TClHintWindowLayout& layout = FParts.LayingOut();
    layout = TClHintWindowLayout();
    SetRendererDefaults();
    FRender->PrepareText(Text, 0, false);
    return layout;
}

void TClHintWindow::EnsureLayout() {
    if (!FParts.Options().IsHTML) return;
    TClHintWindowText wanted = LayoutWanted();
    // The layout is reused only if none is due, the last one succeeded, and the text, font and
    // colours still equal those it was made from.
    if (!FParts.LayoutDue() && FParts.Layout().Prepared && FParts.Layout().From == wanted) return;
    TClHintWindowLayout& layout = Prepare(wanted.Text);
    layout.Prepared = true;
    // Moved only now, because Prepare reads wanted.Text by reference. If Prepare throws, neither
    // this line nor the one before it runs and the layout stays unprepared.
    layout.From = std::move(wanted);
}

TRect TClHintWindow::CalcHintRectW(int MaxWidth, const WideString& Text, void*) {
    TRect r;
    if (FParts.Options().IsHTML) {
        // The renderer now holds Text: the caption is laid out again before it is painted or hit.
        Prepare(Text);
        TSize size = FRender->GetTextSize();
        // With the margins added below, an HTML text of 100 x 20 gives 106 x 24.
        r = TRect{0, 0, size.cx, size.cy + 2};
    } else {
        TCanvas* c = GetCanvas();
        c->SetFont(GetFont());
        r = TRect{0, 0, MaxWidth, 0};
        // DT_CALCRECT makes the call below only adjust r, without drawing; DT_NOPREFIX keeps an
        // ampersand as a plain character.
        uint32_t flags = DT_CALCRECT | DT_NOPREFIX;
        if (FParts.Options().WordWrap) flags |= DT_WORDBREAK;
        if (UseRightToLeftReading()) flags |= DT_RTLREADING;
        Clvclutils::DrawTextW(c->GetHandle(), Text.data(), int(Text.size()), r, flags);
    }
    r.Right += MarginWidth;
    r.Bottom += MarginHeight;
    return r;
}

TRect TClHintWindow::CalcHintRect(int MaxWidth, const AnsiString& AHint, void* Data) {
    if (FParts.Options().IsHTML) return CalcHintRectW(MaxWidth, Codepages::AnsiToWide(AHint), Data);
    TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    TRect r{0, 0, MaxWidth, 0};
    UINT flags = DT_CALCRECT | DT_NOPREFIX;
    if (FParts.Options().WordWrap) flags |= DT_WORDBREAK;
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    // The length -1 stops at the first NUL, so a packed hint is measured here by the ANSI text in
    // front of it.
    Windows::DrawText(c->GetHandle(), AHint.c_str(), -1, &r, flags);
    r.Right += MarginWidth;
    r.Bottom += MarginHeight;
    return r;
}

void TClHintWindow::ActivateHintW(TRect Rect, const WideString& Text) {
    FActivating = true;
    // Clears the flag on every way out, also when a step below throws; otherwise later caption
    // changes would no longer resize the window.
    TScopeExit placed([this] { FActivating = false; });
    SetWideCaption(Text);
    Rect.Bottom += 4;
    SetBoundsRect(Rect);
    // The size is read back after the bounds are set, and from here on only Left and Top of Rect
    // matter. With a desktop bottom of 1080 and a height of 24, a Top of 1070 becomes 1056.
    const int w = GetWidth(), h = GetHeight();
    const TRect desktop = Forms::Screen->GetDesktopRect();
    if (Rect.Top + h > desktop.Bottom) Rect.Top = desktop.Bottom - h;
    if (Rect.Left + w > desktop.Right) Rect.Left = desktop.Right - w;
    // Tested after the right edge, so that a hint wider than the desktop starts at its left edge
    // and runs over on the right.
    if (Rect.Left < desktop.Left) Rect.Left = desktop.Left;
    Windows::SetWindowPos(GetHandle(), HWND_TOPMOST, Rect.Left, Rect.Top, w, h,
                          SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // SetWindowPos moved the window directly, so the control's own position is brought into line
    // with the corrected one.
    FLeft = Rect.Left;
    FTop = Rect.Top;
    FParts.Changed("ActivateHintW", pcPaint);
}

void TClHintWindow::ActivateHint(TRect Rect, const AnsiString& AHint) {
    ActivateHintW(Rect, Clhintwnd::GetUnicodeHint(AHint));
}

void TClHintWindow::Paint() {
    TRect r = GetClientRect();
    // LinkAt uses the same inset of 2 pixels; change both together, or links will be hit beside
    // where they are drawn.
    r.Left += 2;
    r.Top += 2;
    TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    if (FParts.Options().IsHTML) {
        // The caption as the layout step prepared it.
        if (FParts.Layout().Prepared) FRender->DrawText(c, TPoint{0, 0}, r, clNone);
        return;
    }
    const WideString& caption = FParts.Options().WideCaption;
    // The wrap and reading flags match those in CalcHintRectW, so that the lines break as they
    // were measured.
    uint32_t flags = DT_NOPREFIX;
    if (FParts.Options().WordWrap) flags |= DT_WORDBREAK;
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    HDC dc = c->GetHandle();
    Windows::SetBkMode(dc, TRANSPARENT);
    Windows::SetTextColor(dc, Graphics::ColorToRGB(GetFont()->GetColor()));
    Clvclutils::DrawTextW(dc, caption.data(), int(caption.size()), r, flags);
}

bool TClHintWindow::LinkAt(int X, int Y, WideString& HRef) {
    // Only an HTML hint has links; the renderer may still hold an earlier HTML hint's text.
    if (!FParts.Options().IsHTML) return false;
    // Measuring may have left another text in the renderer, so the caption is laid out again
    // before the hit test.
    EnsureLayout();
    if (!FParts.Layout().Prepared) return false;
    TRect clip{2, 2, GetClientWidth() - 2, GetClientHeight() - 2};
    // The point is made relative to the inset text: client point (10, 5) is tested as (8, 3).
    return FRender->IsCursorOverLink(TPoint{X - 2, Y - 2}, TPoint{0, 0}, clip, HRef);
}

void TClHintWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    WideString href;
    if (LinkAt(X, Y, href)) {
        TriggerLinkClickEvent(href);
        return;
    }
    THintWindow::MouseDown(Button, Shift, X, Y);
}

void TClHintWindow::WMNCHitTest(TWMNCHitTest& Message) {
    // The inherited answer comes first, so that HTCLIENT can replace it over a link; the mouse
    // message then reaches this window and MouseDown can fire the click.
    InheritedMessage(Message.Message);
    WideString href;
    TPoint p = ScreenToClient(LParamToPoint(Message.Message.LParam));
    if (LinkAt(p.X, p.Y, href)) Message.Result = HTCLIENT;
}

void TClHintWindow::TriggerLinkClickEvent(const TClFString& HRef) {
    FParts.Fire(FParts.Events().OnLinkClick, "OnLinkClick", this, HRef);
}

void TClHintWindow::TriggerImageNeededEvent(TObject*, const TClFString& Src, TBitmap*& Image) {
    // Handlers receive the hint window as sender, not the object that asked.
    FParts.Fire(FParts.Events().OnImageNeeded, "OnImageNeeded", this, Src, Image);
}

namespace Clhintwnd {

WideString GetUnicodeHint(const AnsiString& Hint) {
    WideString result = Codepages::AnsiToWide(Hint);
    const size_t n = Hint.size();
    // The marker contains NULs, so its length is given explicitly. A hint of 4 bytes or fewer, or
    // without the marker at its end, is returned as converted ANSI text.
    if (n <= 4 || Hint.compare(n - 4, 4, std::string("\0\0\xFE\xFF", 4)) != 0) return result;
    // The search cannot fail, since the marker itself holds NULs. For "Hi" packed with a two-unit
    // text, n is 11, p is 3 and units is (11 - 3 - 4) / 2 = 2, so 4 bytes are read from offset 3.
    const size_t p = Hint.find('\0') + 1;
    // Signed, because without a separate NUL before the marker p is n - 3 and the difference is
    // -1, which halves to 0 and gives an empty text. An odd last byte is dropped.
    const int64_t units = (int64_t(n) - int64_t(p) - 4) / 2;
    if (units <= 0) return WideString();
    return Codepages::Utf16LEToWide(std::string_view(Hint).substr(p, size_t(units) * 2));
}

} // namespace Clhintwnd
