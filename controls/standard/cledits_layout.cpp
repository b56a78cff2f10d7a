// The edit's scrolling and layout: the scroll ranges of the window's or the custom bars, the first
// visible line and column, keeping the caret's column in view, the text area and its margins, the
// height of a single-line edit, and rewrapping when the size or the font changes.
#include "controls/standard/cledits.h"

#include <algorithm>

namespace {

bool ShowsVertical(TScrollStyle S) {
    return S == ssVertical || S == ssBoth;
}
bool ShowsHorizontal(TScrollStyle S) {
    return S == ssHorizontal || S == ssBoth;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Shared pieces of the view

Cledits::TMeasureStyle TCustomClEdit::MeasureStyle() const {
    return Cledits::TMeasureStyle{FOptions.PasswordChar, FOptions.TabSpaces};
}

Cledits::TLineGeometry TCustomClEdit::LineGeometry() const {
    Cledits::TLineGeometry g;
    g.EditRect = FView.EditRect;
    g.LeftMargin = FView.LeftMargin;
    g.RightMargin = FView.RightMargin;
    g.TopMargin = FView.TopMargin;
    g.LineHeight = std::max(FView.LineHeight, 1);
    g.TopLine = FView.TopLine;
    g.Alignment = FOptions.Alignment;
    return g;
}

Cledits::TLineLayout TCustomClEdit::LayoutOf(HDC DC, int32_t Line) const {
    return Cledits::LayoutLine(DC, FStrings->GetParaString(Line), Line, FView.LeftChar, MeasureStyle(),
                               LineGeometry());
}

int32_t TCustomClEdit::LastLine() const {
    return std::max(FStrings->GetParaCount(), 1) - 1;
}

int32_t TCustomClEdit::LineCount() const {
    return std::max(FStrings->GetParaCount(), 1);
}

// ---------------------------------------------------------------------------------------------------
// Scroll bars

void TCustomClEdit::ShowBarRange(TClScrollBar* Bar, int Which, const SCROLLINFO* Info) {
    // Info null: nothing to scroll in this direction (the bar shows disabled).
    HWND wnd = GetHandle();
    SCROLLINFO none{};
    none.cbSize = sizeof(SCROLLINFO);
    none.fMask = SIF_RANGE | SIF_DISABLENOSCROLL;
    if (Info == nullptr) {
        if (FOptions.UseCustomScrollBars) {
            SCROLLINFO empty{};
            empty.cbSize = sizeof(SCROLLINFO);
            empty.fMask = SIF_RANGE;
            empty.nMin = Bar->GetMin();
            empty.nMax = Bar->GetMin();
            Bar->SetScrollInfo(empty, true);
            Bar->SetEnabled(false);
            Bar->SetVisible(true);
            Invalidate();
        } else {
            Bar->SetVisible(false);
            Windows::EnableScrollBar(wnd, UINT(Which), ESB_DISABLE_BOTH);
            Windows::SetScrollInfo(wnd, Which, none, true);
            Bar->SetScrollInfo(none, false);
        }
        return;
    }
    if (FOptions.UseCustomScrollBars) {
        Windows::EnableScrollBar(wnd, UINT(Which), ESB_DISABLE_BOTH);
        Bar->SetVisible(true);
        Bar->SetEnabled(true);
    } else {
        Windows::EnableScrollBar(wnd, UINT(Which), ESB_ENABLE_BOTH);
        Windows::SetScrollInfo(wnd, Which, *Info, true);
        Bar->SetVisible(false);
    }
    // The bars take the range silently: a position set through SetPosition would come back as a scroll.
    Bar->SetScrollInfo(*Info, true);
}

void TCustomClEdit::SetScrollBarsInfo() {
    if (!HandleAllocated()) return;
    const bool vertShown = FVertScrollBar->GetVisible(), horzShown = FHorzScrollBar->GetVisible();
    const bool custom = CustomBars();
    const TScrollStyle bars = FOptions.ScrollBars;
    const int cw = GetClientWidth(), ch = GetClientHeight();
    const int vw = FVertScrollBarStyles->GetWidth(), hw = FHorzScrollBarStyles->GetWidth();
    if (custom && ShowsVertical(bars))
        FVertScrollBar->SetBounds(cw - vw, 0, vw, bars == ssBoth ? ch - hw : ch);
    if (ShowsVertical(bars)) {
        const int32_t n = LineCount() - FView.LinesPerPage;
        if (n < 1) {
            ShowBarRange(FVertScrollBar, SB_VERT, nullptr);
        } else {
            SCROLLINFO info{};
            info.cbSize = sizeof(SCROLLINFO);
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            info.nMax = LineCount() - 1;
            info.nPage = UINT(std::max(FView.LinesPerPage, 0));
            info.nPos = FView.TopLine;
            ShowBarRange(FVertScrollBar, SB_VERT, &info);
        }
    } else {
        FVertScrollBar->SetVisible(false);
    }
    if (ShowsHorizontal(bars)) {
        if (custom) FHorzScrollBar->SetBounds(0, ch - hw, bars == ssBoth ? cw - vw : cw, hw);
        const WideString longest = FStrings->GetCount() > 0 ? FStrings->GetLongestText() : WideString();
        const int32_t avail = LineGeometry().TextWidth();
        if (TextSize(longest).cx > avail) {
            SCROLLINFO info{};
            info.cbSize = sizeof(SCROLLINFO);
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            info.nMax = FStrings->GetLongestLength();
            info.nPage = UINT(std::max(CharsFitRight(avail, longest, 0) - 4, 0));
            info.nPos = FView.LeftChar;
            ShowBarRange(FHorzScrollBar, SB_HORZ, &info);
        } else {
            SetLeftChar(0);
            ShowBarRange(FHorzScrollBar, SB_HORZ, nullptr);
        }
    } else {
        FHorzScrollBar->SetVisible(false);
    }
    if ((FOptions.Border.Flat &&
         (!IsActive() || (FOptions.Border.FlatFocusedScrollBars && !FOptions.UseCustomScrollBars) ||
          !FOptions.Multiline)) ||
        IsThemeApplied())
        InvalidateBorder();
    FollowBarsShown(vertShown, horzShown);
}

// ---------------------------------------------------------------------------------------------------
// Scroll position

void TCustomClEdit::SetTopLine(int32_t Value) {
    if (Value == FView.TopLine) return;
    const int32_t count = LineCount();
    int32_t top;
    if (Value < 0) {
        if (FView.TopLine == 0) return;
        top = 0;
    } else if (Value + FView.LinesPerPage > count) {
        const int32_t lowest = count - FView.LinesPerPage;
        if (FView.TopLine == lowest && lowest > 0) return;
        top = std::max(std::min(Value, lowest), 0);
        if (top == FView.TopLine) return;
    } else {
        top = Value;
    }
    FView.TopLine = top;
    ViewMoved();
}

void TCustomClEdit::ViewMoved() {
    if (FCaret.CaretCreated) SetCaretPosition(FCaret.CaretX, FCaret.CaretY);
    Invalidate();
    SetScrollBarsInfo();
}

void TCustomClEdit::SetLeftChar(int32_t Value) {
    if (Value == FView.LeftChar || FOptions.WordWrap) return;
    const int32_t left = std::clamp(Value, 0, std::max(FStrings->GetLongestLength(), 0));
    if (left == FView.LeftChar) return;
    FView.LeftChar = left;
    ViewMoved();
}

void TCustomClEdit::MoveLeftChar(int32_t Value) {
    // The column in view as the caret asks for it, then the bars and the text follow.
    if (!FOptions.WordWrap) FView.LeftChar = std::max(Value, 0);
    SetScrollBarsInfo();
    RepaintText(FView.EditRect);
}

void TCustomClEdit::CorrectLeftChar() {
    const int32_t avail = LineGeometry().TextWidth();
    const WideString line = FStrings->GetParaString(FCaret.CaretY);
    const int32_t caret = FCaret.CaretX;
    const bool window = HandleAllocated();
    if (window) FView.LineWiderThanArea = TextSize(line).cx > avail;
    const bool wider = FView.LineWiderThanArea;
    const TAlignment a = FOptions.Alignment;
    if (a == taCenter && !wider) {
        if (FView.LeftChar != 0) {
            FView.LeftChar = 0;
            SetScrollBarsInfo();
        }
        return;
    }
    if (!window) return;
    const int32_t fit = CharsFitRight(avail, line, FView.LeftChar);
    FView.FitChars = fit;
    // Width of the text from the first visible column up to the caret.
    auto shownToCaret = [&] {
        return TextSize(line.substr(size_t(std::min<int32_t>(FView.LeftChar, int32_t(line.size()))),
                                    size_t(std::max(caret - FView.LeftChar, 0))))
            .cx;
    };
    if (a == taLeftJustify || (a != taRightJustify && wider)) {
        if (FView.LeftChar + fit < caret) {
            if (shownToCaret() >= avail) MoveLeftChar(caret - CharsFitLeft(avail / 4 * 3, line, caret));
        } else if (caret <= FView.LeftChar && FView.LeftChar > 0) {
            MoveLeftChar(caret - CharsFitLeft(avail / 4, line, caret));
        }
        return;
    }
    if (a == taRightJustify) {
        if (wider) {
            if (FView.LeftChar + fit < caret && shownToCaret() >= avail)
                MoveLeftChar(caret - fit);
            else if (caret <= FView.LeftChar && FView.LeftChar > 0)
                MoveLeftChar(caret);
        } else if (FView.LeftChar != 0) {
            MoveLeftChar(0);
        }
    }
}

void TCustomClEdit::Scroll(TClEditScrollDir Dir) {
    static constexpr WPARAM codes[] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN};
    if (Dir > esdPageDown) return;
    TMessage m{WM_VSCROLL, codes[Dir], 0, 0};
    TWMScroll s(m);
    WMVScroll(s);
}

void TCustomClEdit::ScrollCaret() {
    SetCaretPosition(FCaret.CaretX, FCaret.CaretY);
}

void TCustomClEdit::OnVScroll(TObject*, TClScrollCode, int32_t& ScrollPos, bool& DoChange) {
    if (ScrollPos == FView.TopLine) return;
    SetTopLine(ScrollPos);
    DoChange = true;
    InvalidateBorder();
}

void TCustomClEdit::OnHScroll(TObject*, TClScrollCode, int32_t& ScrollPos, bool& DoChange) {
    if (ScrollPos == FView.LeftChar) return;
    const int32_t page = FHorzScrollBar->GetPage();
    const int32_t longest = FStrings->GetLongestLength();
    if (ScrollPos + page > longest) ScrollPos = longest - page + 1;
    SetLeftChar(ScrollPos);
    DoChange = true;
    InvalidateBorder();
}

namespace {

// The scroll bar code of a window scroll message's code.
TClScrollCode CodeOf(int Code) {
    switch (Code) {
    case SB_LINEUP:
        return escLineUp;
    case SB_LINEDOWN:
        return escLineDown;
    case SB_PAGEUP:
        return escPageUp;
    case SB_PAGEDOWN:
        return escPageDown;
    case SB_THUMBPOSITION:
        return escPosition;
    case SB_THUMBTRACK:
        return escTrack;
    case SB_TOP:
        return escTop;
    case SB_BOTTOM:
        return escBottom;
    default:
        return escEndScroll;
    }
}

// Where a window scroll code asks to go from Current: Line and Page are the steps, Bottom the far end.
int32_t ScrollTarget(const TWMScroll& Message, int32_t Current, int32_t Line, int32_t Page, int32_t Bottom) {
    switch (Message.ScrollCode()) {
    case SB_LINEUP:
        return Current - Line;
    case SB_LINEDOWN:
        return Current + Line;
    case SB_PAGEUP:
        return Current - Page;
    case SB_PAGEDOWN:
        return Current + Page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        return Message.Pos();
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return Bottom;
    default:
        return Current;
    }
}

} // namespace

void TCustomClEdit::WMVScroll(TWMScroll& Message) {
    const int32_t page = FView.LinesPerPage;
    // A target beyond either end scrolls as far as it goes (a page up near the top shows line 0).
    int32_t pos =
        std::clamp(ScrollTarget(Message, FView.TopLine, 1, page, LineCount() - page), 0, LastLine());
    bool change = false;
    OnVScroll(FVertScrollBar, CodeOf(Message.ScrollCode()), pos, change);
    Message.Result = 0;
}

void TCustomClEdit::WMHScroll(TWMScroll& Message) {
    // Five columns a line; the client width in pixels taken as columns for half a page.
    const int32_t longest = FStrings->GetLongestLength();
    int32_t pos = ScrollTarget(Message, FView.LeftChar, 5, GetClientWidth() / 2,
                               longest - FHorzScrollBar->GetPage() - 1);
    pos = std::clamp(pos, 0, std::max(longest, 0));
    bool change = false;
    OnHScroll(FHorzScrollBar, CodeOf(Message.ScrollCode()), pos, change);
    Message.Result = 0;
}

void TCustomClEdit::WMMouseWheel(TWMMouseWheel& Message) {
    UINT lines = 3;
    if (!Windows::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
    const int32_t perNotch = std::clamp<int32_t>(int32_t(lines), 1, 120);
    const int32_t n = Message.WheelDelta() / (120 / perNotch);
    Message.Result = 1;
    if (n == 0) return;
    // Straight to the top line, clamped to the text: the bar follows silently through the scroll
    // information (its SetPosition would report the unclamped value back as a scroll).
    SetTopLine(std::clamp(FView.TopLine - n, 0, std::max(LineCount() - FView.LinesPerPage, 0)));
    if (HandleAllocated()) Windows::InvalidateRect(GetHandle(), &FView.EditRect, false);
}

void TCustomClEdit::SBChanged(TObject*) {
    if (FOptions.UseCustomScrollBars) {
        const bool v = FVertScrollBar->GetVisible(), h = FHorzScrollBar->GetVisible();
        FOptions.ScrollBars = v && h ? ssBoth : v ? ssVertical : h ? ssHorizontal : ssNone;
    }
    SetScrollBarsInfo();
    Invalidate();
}

void TCustomClEdit::SetScrollBars(TScrollStyle Value) {
    if (FOptions.ScrollBars == Value) return;
    FOptions.ScrollBars = FOptions.Multiline ? Value : ssNone;
    if (HandleAllocated()) {
        if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading)) RecreateWnd();
        SetScrollBarsInfo();
    }
}

void TCustomClEdit::SetUseCustomScrollBars(bool Value) {
    if (FOptions.UseCustomScrollBars == Value) return;
    FOptions.UseCustomScrollBars = Value;
    if (FOptions.Multiline && HandleAllocated()) {
        RecreateWnd();
        SetScrollBarsInfo();
    }
}

void TCustomClEdit::SetVertScrollBarStyles(TClScrollBarStyles* Value) {
    FVertScrollBarStyles->Assign(Value);
}

void TCustomClEdit::SetHorzScrollBarStyles(TClScrollBarStyles* Value) {
    FHorzScrollBarStyles->Assign(Value);
}

bool TCustomClEdit::ScrollBarStylesStored() const {
    return FOptions.Multiline && FOptions.UseCustomScrollBars;
}

// ---------------------------------------------------------------------------------------------------
// Geometry

void TCustomClEdit::SetEditRect(const TRect& R) {
    TRect r = R;
    if (FVertScrollBar->GetVisible()) r.Right -= FVertScrollBar->GetWidth();
    if (FHorzScrollBar->GetVisible()) r.Bottom -= FHorzScrollBar->GetHeight();
    DoSetEditRect(r);
}

void TCustomClEdit::DoSetEditRect(const TRect& R) {
    const bool widthChanged = R.Width() != FView.EditRect.Width();
    FView.EditRect = R;
    if (FOptions.AlignBottom) SetBottomAlign();
    UpdateLinesPerPage();
    // Wrapping measures against the text area's width.
    if (widthChanged && FOptions.WordWrap && HandleAllocated()) RewrapKeepingCaret();
    SetScrollBarsInfo();
}

void TCustomClEdit::FollowBarsShown(bool VertShown, bool HorzShown) {
    // A custom bar that appears takes its width from the text area; one that goes gives it back.
    TRect r = FView.EditRect;
    if (FVertScrollBar->GetVisible() != VertShown)
        r.Right += VertShown ? FVertScrollBar->GetWidth() : -FVertScrollBar->GetWidth();
    if (FHorzScrollBar->GetVisible() != HorzShown)
        r.Bottom += HorzShown ? FHorzScrollBar->GetHeight() : -FHorzScrollBar->GetHeight();
    if (r != FView.EditRect) DoSetEditRect(r);
}

void TCustomClEdit::UpdateLinesPerPage() {
    // Whole lines below the top margin; the top margin counts from the text area's top.
    FView.LinesPerPage =
        std::max((FView.EditRect.Height() - FView.TopMargin) / std::max(FView.LineHeight, 1), 0);
}

void TCustomClEdit::SetBottomAlign() {
    // A single line centred vertically in the text area.
    FView.TopMargin = (FView.EditRect.Height() - FView.LineHeight) / 2;
}

void TCustomClEdit::SetAlignBottom(bool Value) {
    if (FOptions.Multiline) {
        FOptions.AlignBottom = Value;
        FView.TopMargin = 1;
    } else {
        if (FOptions.AlignBottom == Value) return;
        FOptions.AlignBottom = Value;
        FView.TopMargin = Value ? FView.EditRect.Height() - FView.LineHeight - 2 : 1;
    }
    UpdateLinesPerPage();
    if (FCaret.CaretCreated) SetCaretPosition(FCaret.CaretX, FCaret.CaretY);
    Invalidate();
}

void TCustomClEdit::SetTopMargin(int32_t Value) {
    if (FOptions.AlignBottom || FView.TopMargin == Value) return;
    FView.TopMargin = Value;
    UpdateLinesPerPage();
    Invalidate();
    if (FCaret.CaretCreated) SetCaretPosition(FCaret.CaretX, FCaret.CaretY);
}

void TCustomClEdit::SetAutoSize(bool Value) {
    if (FOptions.AutoSize == Value) return;
    FOptions.AutoSize = Value;
    UpdateHeight();
}

void TCustomClEdit::UpdateHeight() {
    TControlStyle style = GetControlStyle();
    if (FOptions.AutoSize && FOptions.BorderStyle == bsSingle)
        style.Include(csFixedHeight);
    else
        style.Exclude(csFixedHeight);
    SetControlStyle(style);
}

void TCustomClEdit::AdjustHeight() {
    if (FOptions.Multiline) return;
    const TClientDC screen(nullptr);
    TEXTMETRICW tm{};
    {
        const TSelectObject font(screen.Get(), GetFont()->GetHandle());
        Windows::GetTextMetricsW(screen.Get(), &tm);
    }
    int border = 0;
    if (FOptions.BorderStyle == bsSingle)
        border = GetCtl3D() ? 4 * Windows::GetSystemMetrics(SM_CYEDGE)
                            : 6 * Windows::GetSystemMetrics(SM_CYBORDER);
    SetHeight(tm.tmHeight + border);
}

bool TCustomClEdit::AutoHeightNow() {
    const TComponentState s = ComponentState();
    return !FOptions.Multiline && FOptions.AutoSize && !s.Contains(csLoading) && !s.Contains(csReading) &&
           !s.Contains(csDestroying);
}

void TCustomClEdit::RewrapKeepingCaret() {
    // The caret keeps its place in the text; its display position follows the new wrapping.
    const TClTextPosition at = FStrings->CaretToParagraph(FCaret.CaretX, FCaret.CaretY);
    FStrings->Reformat();
    FStrings->ReCount(0);
    const TPoint p = FStrings->CaretFromParagraph(at.Para, at.Offset);
    FCaret.CaretX = p.X;
    FCaret.CaretY = p.Y;
    FCaret.SelAnchor = p;
}

void TCustomClEdit::WMSize(TWMSize& Message) {
    InheritedMessage(Message.Message);
    if (!HandleAllocated()) return;
    if (AutoHeightNow()) AdjustHeight();
    // The text area first: wrapping measures against it (a new width rewraps there; the same width
    // rewraps here, as the text may have been measured without a window).
    const int32_t width = FView.EditRect.Width();
    SetEditRect(GetClientRect());
    if (FView.EditRect.Width() == width) RewrapKeepingCaret();
    SetScrollBarsInfo();
    if (FCaret.CaretCreated) SetCaretPosition(FCaret.CaretX, FCaret.CaretY);
}

void TCustomClEdit::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    FView.LineHeight = std::abs(GetFont()->GetHeight()) + 2;
    UpdateLinesPerPage();
    if (HandleAllocated() && AutoHeightNow()) AdjustHeight();
    if (HandleAllocated()) RewrapKeepingCaret();
    SetScrollBarsInfo();
    if (FCaret.CaretCreated && HandleAllocated()) {
        // The caret's height follows the font: made again (MakeCaret shows it), then placed.
        Windows::DestroyCaret();
        FCaret.CaretCreated = false;
        MakeCaret();
        SetCaretPosition(FCaret.CaretX, FCaret.CaretY);
    }
}

void TCustomClEdit::CMCtl3DChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (HandleAllocated()) SetEditRect(GetClientRect());
}

void TCustomClEdit::EMSetRect(TMessage& Message) {
    if (Message.LParam == 0) return;
    DoSetEditRect(*reinterpret_cast<const TRect*>(Message.LParam));
    Invalidate();
}

void TCustomClEdit::EMSetRectNP(TMessage& Message) {
    if (Message.LParam == 0) return;
    DoSetEditRect(*reinterpret_cast<const TRect*>(Message.LParam));
}
