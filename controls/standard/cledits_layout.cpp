// The edit's layout step and scrolling: EnsureLayout wraps and numbers the display lines, keeps the
// first visible line on its text through a rewrap, scrolls the caret into view when a caret move asked
// for it, sets the scroll ranges of the window's or the custom bars (whose coming and going changes the
// text area, and so the wrapping) and places the system caret. Setters here and elsewhere change state,
// schedule the step (ScheduleLayout) and invalidate; batches defer it to the end of a compound change.
// Also the first visible line and column, the text area and its margins, and the height of a single-line
// edit.
#include "controls/standard/cledits.h"

#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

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
    return Cledits::TMeasureStyle{FParts.Options().PasswordChar, FParts.Options().TabSpaces};
}

Cledits::TLineGeometry TCustomClEdit::LineGeometry() const {
    Cledits::TLineGeometry g;
    g.EditRect = FParts.State().View.EditRect;
    g.LeftMargin = FParts.State().View.LeftMargin;
    g.RightMargin = FParts.State().View.RightMargin;
    g.TopMargin = FParts.State().View.TopMargin;
    g.LineHeight = std::max(FParts.State().View.LineHeight, 1);
    g.TopLine = FParts.State().View.TopLine;
    g.Alignment = ShownAlignment();
    return g;
}

TAlignment TCustomClEdit::ShownAlignment() const {
    if (!FParts.Options().RTLContent || FParts.Options().Alignment == taCenter)
        return FParts.Options().Alignment;
    return FParts.Options().Alignment == taLeftJustify ? taRightJustify : taLeftJustify;
}

std::u16string_view TCustomClEdit::LineText(int32_t Line) const {
    if (FStrings->ParagraphCount() == 0) return std::u16string_view();
    const TClLineLocation loc = FStrings->LaidOutLocation(Line);
    return FStrings->Paragraph(loc.Para)->Line(loc.Line);
}

Cledits::TLineLayout TCustomClEdit::LayoutOf(HDC DC, int32_t Line, int32_t Reach) const {
    return Cledits::LayoutLine(DC, LineText(Line), Line, FParts.State().View.LeftChar, MeasureStyle(),
                               LineGeometry(), std::max(Reach, 0));
}

int32_t TCustomClEdit::LastLine() const {
    return LineCount() - 1;
}

int32_t TCustomClEdit::LineCount() const {
    return std::max(FStrings->LaidOutLineCount(), 1);
}

TPoint TCustomClEdit::LaidOutPoint(const TClEditPlace& Place) const {
    if (FStrings->ParagraphCount() == 0) return TPoint{0, 0};
    const TClTextPosition p = FStrings->Clamp(Place.Pos);
    const TClParagraph* par = FStrings->Paragraph(p.Para);
    const int32_t k = par->LineOf(p.Offset, Place.LineStart);
    return TPoint{p.Offset - par->LineStart(k), par->FirstLine + k};
}

TClEditPlace TCustomClEdit::LaidOutPlace(TPoint P) const {
    const int32_t lines = FStrings->LaidOutLineCount();
    if (FStrings->ParagraphCount() == 0 || lines == 0) return TClEditPlace{};
    // A line past the last stands for the text's end.
    if (P.Y >= lines) return TClEditPlace{FStrings->Clamp(TClTextPosition{INT32_MAX, INT32_MAX}), false};
    const TClLineLocation loc = FStrings->LaidOutLocation(std::max(P.Y, 0));
    const TClParagraph* par = FStrings->Paragraph(loc.Para);
    const std::u16string_view line = par->Line(loc.Line);
    int32_t x = std::clamp(P.X, 0, static_cast<int32_t>(line.size()));
    // Never between the two units of a surrogate pair.
    if (Cledits::InsidePair(line, static_cast<size_t>(x))) --x;
    return TClEditPlace{TClTextPosition{par->LineStart(loc.Line) + x, loc.Para}, x == 0 && loc.Line > 0};
}

TClEditPlace TCustomClEdit::PlaceAt(TPoint P) {
    EnsureLayout(TClEditLayoutRange::Lines());
    return LaidOutPlace(P);
}

TPoint TCustomClEdit::PointOf(const TClEditPlace& Place) {
    EnsureLayout(TClEditLayoutRange::Lines());
    return LaidOutPoint(Place);
}

// ---------------------------------------------------------------------------------------------------
// The layout step

TCustomClEdit::TBatch::TBatch(TCustomClEdit* Edit)
    : FEdit(Edit), FAlive(Edit->FLife), FExceptions(std::uncaught_exceptions()) {
    ++FEdit->FRequests.Batch;
}

TCustomClEdit::TBatch::~TBatch() noexcept(false) {
    if (!FOpen) return;
    if (std::uncaught_exceptions() > FExceptions) {
        // Left by an exception: the batch ends, the layout waits for the next step.
        if (!FAlive.expired()) --FEdit->FRequests.Batch;
        return;
    }
    Close();
}

void TCustomClEdit::TBatch::Close() {
    if (!std::exchange(FOpen, false) || FAlive.expired()) return;
    if (--FEdit->FRequests.Batch == 0 && FEdit->FParts.LayoutDue())
        FEdit->EnsureLayout(TClEditLayoutRange::View());
}

void TCustomClEdit::ScheduleLayout() {
    FParts.ScheduleLayout();
    if (FRequests.Batch == 0) EnsureLayout(TClEditLayoutRange::View());
}

void TCustomClEdit::LinesChanged() {
    // Places a program's change of Lines left past the text come back inside it.
    FParts.Mutate("LinesChanged", pcNone, [&](auto& parts) {
        TClEditSelection& sel = parts.State.Sel;
        for (TClEditPlace* p : {&sel.Caret, &sel.SelAnchor, &sel.SelFirst, &sel.SelLast})
            p->Pos = FStrings->Clamp(p->Pos);
    });
    InvalidateText();
    ScheduleLayout();
}

void TCustomClEdit::EnsureLayout(const TClEditLayoutRange& Range) {
    if (!FStrings || FRequests.Running) return;
    const bool view = Range.Kind == TClEditLayoutRange::lrView;
    // The lines are due when their text or the measures they were wrapped with changed; the view (scroll
    // position, bars, system caret) when the layout is due: whatever scheduled it, the edit's own changes
    // or a change of its parts.
    if (!FStrings->LinesStale() && !WrapChanged() && !(view && FParts.LayoutDue())) return;
    // The lines first; they leave the view due, which each pass below settles.
    TClEditLayout& layout = FParts.LayingOutPart();
    const TFlagScope running(FRequests.Running, true);
    const Cledits::TFontDC dc(GetFont(), HandleAllocated());
    LayOutLines(dc.Get(), layout);
    if (!view) return;
    // A bar that comes or goes takes width from the text area or gives it back, which wraps the lines
    // again, and a moved view moves the bars: that settles in a pass or two. A bar that would come and go
    // with its own wrapping stays as the last pass left it, and the lines follow the width it leaves.
    // A pass that moves the view or changes the line count schedules the next.
    for (int pass = 0; pass < 4; ++pass) {
        FParts.LayingOut();
        LayOutLines(dc.Get(), layout);
        LayOutView(dc.Get());
        if (HandleAllocated()) LayOutBars(dc.Get());
        if (!FParts.LayoutDue() && !WrapChanged()) break;
    }
    if (WrapChanged() || FStrings->LinesStale()) {
        LayOutLines(dc.Get(), layout);
        LayOutView(dc.Get());
    }
    // The view stays as the last pass left it.
    FParts.LayingOut();
    FRequests.CaretLineInView = false;
    FRequests.CaretColumnInView = false;
    PlaceSystemCaret();
}

TClWrapRule TCustomClEdit::WrapRule(HDC DC) {
    TClWrapRule r;
    const TClEditStrings::TTextFit& fit = FStrings->GetTextFit();
    r.Wrap = FParts.Options().WordWrap && (fit || DC != nullptr);
    r.RightToLeft = FParts.Options().RTLContent;
    if (!r.Wrap) return r;
    if (fit) {
        r.Fit = [fit](const WideString& T, int32_t From) { return fit(T.substr(static_cast<size_t>(From))); };
        return r;
    }
    // The width painting and hit testing give the text: the text area less both margins. Right-to-left
    // text that holds a CR fits from its last CR.
    const int32_t width = LineGeometry().TextWidth();
    const Cledits::TMeasureStyle style = MeasureStyle();
    const bool rtl = FParts.Options().RTLContent;
    r.Fit = [DC, width, style, rtl](const WideString& T, int32_t From) {
        const int32_t n = Cledits::CharsFitRight(DC, width, T, From, style);
        if (!rtl || n >= static_cast<int32_t>(T.size()) - From) return n;
        const size_t cr = T.rfind(u'\r');
        if (cr == WideString::npos || static_cast<int32_t>(cr) <= From) return n;
        return Cledits::CharsFitRight(DC, width, T, static_cast<int32_t>(cr), style);
    };
    return r;
}

bool TCustomClEdit::WrapChanged() const {
    const bool wrap = FParts.Options().WordWrap && (FStrings->GetTextFit() || HandleAllocated());
    if (wrap != FParts.Layout().Wrapped) return true;
    // Unwrapped lines do not depend on the measures.
    if (!wrap) return false;
    return FRequests.FontChanged || FParts.Layout().WrapWidth != LineGeometry().TextWidth() ||
           FParts.Layout().WrapTabSpaces != FParts.Options().TabSpaces ||
           FParts.Layout().WrapPasswordChar != FParts.Options().PasswordChar ||
           FParts.Layout().WrapRightToLeft != FParts.Options().RTLContent;
}

void TCustomClEdit::LayOutLines(HDC DC, TClEditLayout& Layout) {
    const bool full = WrapChanged();
    if (!full && !FStrings->LinesStale()) return;
    // Through a rewrap the first visible line stays on its text.
    bool keepTop = false;
    TClTextPosition top{};
    if (full && !FStrings->LinesStale() && FStrings->ParagraphCount() > 0) {
        const int32_t line = std::clamp(FParts.State().View.TopLine, 0, LineCount() - 1);
        const TClLineLocation loc = FStrings->LaidOutLocation(line);
        top = TClTextPosition{FStrings->Paragraph(loc.Para)->LineStart(loc.Line), loc.Para};
        keepTop = true;
    }
    const TClWrapRule rule = WrapRule(DC);
    Layout.Wrapped = rule.Wrap;
    Layout.WrapWidth = LineGeometry().TextWidth();
    Layout.WrapTabSpaces = FParts.Options().TabSpaces;
    Layout.WrapPasswordChar = FParts.Options().PasswordChar;
    Layout.WrapRightToLeft = FParts.Options().RTLContent;
    FRequests.FontChanged = false;
    const bool counts = FStrings->LayOut(rule, full);
    if (keepTop) {
        const TClParagraph* p = FStrings->Paragraph(top.Para);
        FParts.Set(KELVOR_PART(State.View.TopLine), p->FirstLine + p->LineOf(top.Offset, true), "LayOutLines",
                   pcNone);
    }
    // Other line counts move the bars.
    if (full || counts) FParts.ScheduleLayout();
}

void TCustomClEdit::LayOutView(HDC DC) {
    const int32_t oldTop = FParts.State().View.TopLine, oldLeft = FParts.State().View.LeftChar;
    const int32_t count = LineCount();
    // A first line past the text (lines went) is the last line; wrapped lines never scroll sideways.
    FParts.Set(KELVOR_PART(State.View.TopLine), std::clamp(FParts.State().View.TopLine, 0, count - 1),
               "LayOutView", pcNone);
    if (FParts.Options().WordWrap) FParts.Set(KELVOR_PART(State.View.LeftChar), 0, "LayOutView", pcNone);
    if (FRequests.CaretLineInView) {
        const int32_t y = LaidOutPoint(FParts.State().Sel.Caret).Y;
        const int32_t page = FParts.State().View.LinesPerPage;
        if (y < FParts.State().View.TopLine) {
            // Near the end the last page shows.
            FParts.Set(KELVOR_PART(State.View.TopLine),
                       y + page > count ? std::max(std::min(y, count - page), 0) : y, "LayOutView", pcNone);
        } else if (page > 0 && y >= FParts.State().View.TopLine + page) {
            FParts.Set(KELVOR_PART(State.View.TopLine), y - page + 1, "LayOutView", pcNone);
        }
    }
    LayOutCaretColumn(DC);
    if (FParts.State().View.TopLine != oldTop || FParts.State().View.LeftChar != oldLeft) {
        RepaintText(FParts.State().View.EditRect);
        FParts.ScheduleLayout(); // the bars follow
    }
}

// The caret line's measures, and with a caret move the first column that keeps the caret in view:
// left-aligned text (or wider than the area) scrolls to show three quarters of the width before a caret
// past the right edge and a quarter before one at or left of the first column; right-aligned text keeps
// the caret at the right edge.
void TCustomClEdit::LayOutCaretColumn(HDC DC) {
    const int32_t avail = LineGeometry().TextWidth();
    const TPoint caretAt = LaidOutPoint(FParts.State().Sel.Caret);
    const std::u16string_view line = LineText(caretAt.Y);
    const int32_t caret = caretAt.X;
    const Cledits::TMeasureStyle style = MeasureStyle();
    if (DC != nullptr)
        FParts.Set(KELVOR_PART(State.View.LineWiderThanArea), Cledits::WiderThan(DC, line, avail, style),
                   "LayOutCaretColumn", pcNone);
    const bool wider = FParts.State().View.LineWiderThanArea;
    const bool follow = FRequests.CaretColumnInView;
    const TAlignment a = ShownAlignment();
    if (a == taCenter && !wider) {
        if (follow) FParts.Set(KELVOR_PART(State.View.LeftChar), 0, "LayOutCaretColumn", pcNone);
        return;
    }
    if (DC == nullptr) return;
    const int32_t fit = Cledits::CharsFitRight(DC, avail, line, FParts.State().View.LeftChar, style);
    FParts.Set(KELVOR_PART(State.View.FitChars), fit, "LayOutCaretColumn", pcNone);
    if (!follow || FParts.Options().WordWrap) return;
    // Whether the text from the first visible column up to the caret fills the width.
    auto shownFills = [&] {
        const size_t from = static_cast<size_t>(
            std::min<int32_t>(FParts.State().View.LeftChar, static_cast<int32_t>(line.size())));
        return Cledits::WiderThan(
            DC, line.substr(from, static_cast<size_t>(std::max(caret - FParts.State().View.LeftChar, 0))),
            avail - 1, style);
    };
    int32_t left = FParts.State().View.LeftChar;
    if (a == taLeftJustify || (a != taRightJustify && wider)) {
        if (FParts.State().View.LeftChar + fit < caret) {
            if (shownFills()) left = caret - Cledits::CharsFitLeft(DC, avail / 4 * 3, line, caret, style);
        } else if (caret <= FParts.State().View.LeftChar && FParts.State().View.LeftChar > 0) {
            left = caret - Cledits::CharsFitLeft(DC, avail / 4, line, caret, style);
        }
    } else if (a == taRightJustify) {
        if (wider) {
            if (FParts.State().View.LeftChar + fit < caret && shownFills())
                left = caret - fit;
            else if (caret <= FParts.State().View.LeftChar && FParts.State().View.LeftChar > 0)
                left = caret;
        } else {
            left = 0;
        }
    }
    FParts.Set(KELVOR_PART(State.View.LeftChar), std::max(left, 0), "LayOutCaretColumn", pcNone);
}

void TCustomClEdit::PlaceSystemCaret() {
    if (!FParts.State().Input.CaretCreated || !HandleAllocated()) return;
    const TPoint p = LaidOutPoint(FParts.State().Sel.Caret);
    SetCaretPosition(p.X, p.Y);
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
        if (FParts.Options().UseCustomScrollBars) {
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
    if (FParts.Options().UseCustomScrollBars) {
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

void TCustomClEdit::LayOutBars(HDC DC) {
    const bool vertShown = FVertScrollBar->GetVisible(), horzShown = FHorzScrollBar->GetVisible();
    const bool custom = CustomBars();
    const TScrollStyle bars = FParts.Options().ScrollBars;
    const int cw = GetClientWidth(), ch = GetClientHeight();
    const int vw = FVertScrollBarStyles->GetWidth(), hw = FHorzScrollBarStyles->GetWidth();
    if (custom && ShowsVertical(bars))
        FVertScrollBar->SetBounds(cw - vw, 0, vw, bars == ssBoth ? ch - hw : ch);
    if (ShowsVertical(bars)) {
        const int32_t n = LineCount() - FParts.State().View.LinesPerPage;
        if (n < 1) {
            ShowBarRange(FVertScrollBar, SB_VERT, nullptr);
        } else {
            SCROLLINFO info{};
            info.cbSize = sizeof(SCROLLINFO);
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            info.nMax = LineCount() - 1;
            info.nPage = UINT(std::max(FParts.State().View.LinesPerPage, 0));
            info.nPos = FParts.State().View.TopLine;
            ShowBarRange(FVertScrollBar, SB_VERT, &info);
        }
    } else {
        FVertScrollBar->SetVisible(false);
    }
    if (ShowsHorizontal(bars)) {
        if (custom) FHorzScrollBar->SetBounds(0, ch - hw, bars == ssBoth ? cw - vw : cw, hw);
        // Wrapped lines fit the width; otherwise the longest paragraph is measured as far as the width.
        const WideString& longest = FStrings->GetLongestText();
        const int32_t avail = LineGeometry().TextWidth();
        const Cledits::TMeasureStyle style = MeasureStyle();
        if (!FParts.Options().WordWrap && Cledits::WiderThan(DC, longest, avail, style)) {
            SCROLLINFO info{};
            info.cbSize = sizeof(SCROLLINFO);
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            info.nMax = FStrings->GetLongestLength();
            info.nPage = UINT(std::max(Cledits::CharsFitRight(DC, avail, longest, 0, style) - 4, 0));
            info.nPos = FParts.State().View.LeftChar;
            ShowBarRange(FHorzScrollBar, SB_HORZ, &info);
        } else {
            if (FParts.State().View.LeftChar != 0) {
                FParts.Set(KELVOR_PART(State.View.LeftChar), 0, "LayOutBars", pcNone);
                RepaintText(FParts.State().View.EditRect);
            }
            ShowBarRange(FHorzScrollBar, SB_HORZ, nullptr);
        }
    } else {
        FHorzScrollBar->SetVisible(false);
    }
    if ((FParts.Options().Border.Flat &&
         (!IsActive() ||
          (FParts.Options().Border.FlatFocusedScrollBars && !FParts.Options().UseCustomScrollBars) ||
          !FParts.Options().Multiline)) ||
        IsThemeApplied())
        InvalidateBorder();
    FollowBarsShown(vertShown, horzShown);
}

void TCustomClEdit::SetScrollBarsInfo() {
    ScheduleLayout();
}

// ---------------------------------------------------------------------------------------------------
// Scroll position

void TCustomClEdit::SetTopLine(int32_t Value) {
    FParts.Mutate("SetTopLine", pcNone, [&](auto& p) {
        EnsureLayout(TClEditLayoutRange::Lines());
        if (Value == p.State.View.TopLine) return;
        const int32_t count = LineCount();
        int32_t top;
        if (Value < 0) {
            if (p.State.View.TopLine == 0) return;
            top = 0;
        } else if (Value + p.State.View.LinesPerPage > count) {
            const int32_t lowest = count - p.State.View.LinesPerPage;
            if (p.State.View.TopLine == lowest && lowest > 0) return;
            top = std::max(std::min(Value, lowest), 0);
            if (top == p.State.View.TopLine) return;
        } else {
            top = Value;
        }
        p.State.View.TopLine = top;
        ViewMoved();
    });
}

void TCustomClEdit::ViewMoved() {
    Invalidate();
    ScheduleLayout();
}

void TCustomClEdit::SetLeftChar(int32_t Value) {
    FParts.Mutate("SetLeftChar", pcNone, [&](auto& p) {
        if (Value == p.State.View.LeftChar || p.Options.WordWrap) return;
        const int32_t left = std::clamp(Value, 0, std::max(FStrings->GetLongestLength(), 0));
        if (left == p.State.View.LeftChar) return;
        p.State.View.LeftChar = left;
        ViewMoved();
    });
}

void TCustomClEdit::CorrectLeftChar() {
    FRequests.CaretColumnInView = true;
    ScheduleLayout();
}

void TCustomClEdit::Scroll(TClEditScrollDir Dir) {
    static constexpr WPARAM codes[] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN};
    if (Dir > esdPageDown) return;
    TMessage m{WM_VSCROLL, codes[Dir], 0, 0};
    TWMScroll s(m);
    WMVScroll(s);
}

void TCustomClEdit::ScrollCaret() {
    const TPoint p = GetCaretXY();
    SetCaretPosition(p.X, p.Y);
}

void TCustomClEdit::OnVScroll(TObject*, TClScrollCode, int32_t& ScrollPos, bool& DoChange) {
    if (ScrollPos == FParts.State().View.TopLine) return;
    SetTopLine(ScrollPos);
    DoChange = true;
    InvalidateBorder();
}

void TCustomClEdit::OnHScroll(TObject*, TClScrollCode, int32_t& ScrollPos, bool& DoChange) {
    if (ScrollPos == FParts.State().View.LeftChar) return;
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
    EnsureLayout(TClEditLayoutRange::Lines());
    const int32_t page = FParts.State().View.LinesPerPage;
    // A target beyond either end scrolls as far as it goes (a page up near the top shows line 0).
    int32_t pos = std::clamp(ScrollTarget(Message, FParts.State().View.TopLine, 1, page, LineCount() - page),
                             0, LastLine());
    bool change = false;
    OnVScroll(FVertScrollBar, CodeOf(Message.ScrollCode()), pos, change);
    Message.Result = 0;
}

void TCustomClEdit::WMHScroll(TWMScroll& Message) {
    // Five columns a line; the client width in pixels taken as columns for half a page.
    const int32_t longest = FStrings->GetLongestLength();
    int32_t pos = ScrollTarget(Message, FParts.State().View.LeftChar, 5, GetClientWidth() / 2,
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
    EnsureLayout(TClEditLayoutRange::Lines());
    SetTopLine(std::clamp(FParts.State().View.TopLine - n, 0,
                          std::max(LineCount() - FParts.State().View.LinesPerPage, 0)));
    if (HandleAllocated()) Windows::InvalidateRect(GetHandle(), &FParts.State().View.EditRect, false);
}

void TCustomClEdit::SBChanged(TObject*) {
    if (FParts.Options().UseCustomScrollBars) {
        const bool v = FVertScrollBar->GetVisible(), h = FHorzScrollBar->GetVisible();
        FParts.Set(KELVOR_PART(Options.ScrollBars),
                   v && h ? ssBoth
                   : v    ? ssVertical
                   : h    ? ssHorizontal
                          : ssNone,
                   "SBChanged", pcNone);
    }
    Invalidate();
    ScheduleLayout();
}

void TCustomClEdit::SetScrollBars(TScrollStyle Value) {
    if (FParts.Options().ScrollBars == Value) return;
    FParts.Mutate("SetScrollBars", pcNone, [&] {
        FParts.Set(KELVOR_PART(Options.ScrollBars), FParts.Options().Multiline ? Value : ssNone,
                   "SetScrollBars", pcNone);
        if (HandleAllocated()) {
            if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading)) RecreateWnd();
            ScheduleLayout();
        }
    });
}

void TCustomClEdit::SetUseCustomScrollBars(bool Value) {
    FParts.Set(KELVOR_PART(Options.UseCustomScrollBars), Value, "SetUseCustomScrollBars", [&] {
        if (FParts.Options().Multiline && HandleAllocated()) {
            RecreateWnd();
            ScheduleLayout();
        }
    });
}

void TCustomClEdit::SetVertScrollBarStyles(TClScrollBarStyles* Value) {
    FParts.Mutate("SetVertScrollBarStyles", pcNone, [&] { FVertScrollBarStyles->Assign(Value); });
}

void TCustomClEdit::SetHorzScrollBarStyles(TClScrollBarStyles* Value) {
    FParts.Mutate("SetHorzScrollBarStyles", pcNone, [&] { FHorzScrollBarStyles->Assign(Value); });
}

bool TCustomClEdit::ScrollBarStylesStored() const {
    return FParts.Options().Multiline && FParts.Options().UseCustomScrollBars;
}

// ---------------------------------------------------------------------------------------------------
// Geometry

void TCustomClEdit::SetEditRect(const TRect& R) {
    FParts.Mutate("SetEditRect", pcNone, [&] {
        TRect r = R;
        if (FVertScrollBar->GetVisible()) r.Right -= FVertScrollBar->GetWidth();
        if (FHorzScrollBar->GetVisible()) r.Bottom -= FHorzScrollBar->GetHeight();
        DoSetEditRect(r);
    });
}

void TCustomClEdit::DoSetEditRect(const TRect& R) {
    FParts.Set(KELVOR_PART(State.View.EditRect), R, "DoSetEditRect", pcNone);
    if (FParts.Options().AlignBottom) SetBottomAlign();
    UpdateLinesPerPage();
    // The lines wrap in the new width (the layout step sees it), and the bars follow.
    ScheduleLayout();
}

void TCustomClEdit::FollowBarsShown(bool VertShown, bool HorzShown) {
    // A custom bar that appears takes its width from the text area; one that goes gives it back.
    TRect r = FParts.State().View.EditRect;
    if (FVertScrollBar->GetVisible() != VertShown)
        r.Right += VertShown ? FVertScrollBar->GetWidth() : -FVertScrollBar->GetWidth();
    if (FHorzScrollBar->GetVisible() != HorzShown)
        r.Bottom += HorzShown ? FHorzScrollBar->GetHeight() : -FHorzScrollBar->GetHeight();
    if (r != FParts.State().View.EditRect) DoSetEditRect(r);
}

void TCustomClEdit::UpdateLinesPerPage() {
    // Whole lines below the top margin; the top margin counts from the text area's top.
    const TClEditView& view = FParts.State().View;
    FParts.Set(KELVOR_PART(State.View.LinesPerPage),
               std::max((view.EditRect.Height() - view.TopMargin) / std::max(view.LineHeight, 1), 0),
               "UpdateLinesPerPage", pcNone);
}

void TCustomClEdit::SetBottomAlign() {
    // A single line centred vertically in the text area.
    const TClEditView& view = FParts.State().View;
    FParts.Set(KELVOR_PART(State.View.TopMargin), (view.EditRect.Height() - view.LineHeight) / 2,
               "SetBottomAlign", pcNone);
}

void TCustomClEdit::SetAlignBottom(bool Value) {
    // A multi-line edit takes the choice, and its top margin back, even when unchanged.
    if (!FParts.Options().Multiline && FParts.Options().AlignBottom == Value) return;
    FParts.Mutate("SetAlignBottom", pcNone, [&](auto& parts) {
        parts.Options.AlignBottom = Value;
        TClEditView& view = parts.State.View;
        view.TopMargin = !parts.Options.Multiline && Value ? view.EditRect.Height() - view.LineHeight - 2 : 1;
        UpdateLinesPerPage();
        Invalidate();
        ScheduleLayout();
    });
}

void TCustomClEdit::SetTopMargin(int32_t Value) {
    if (FParts.Options().AlignBottom) return;
    FParts.Set(KELVOR_PART(State.View.TopMargin), Value, "SetTopMargin", [&] {
        UpdateLinesPerPage();
        Invalidate();
        ScheduleLayout();
    });
}

void TCustomClEdit::SetAutoSize(bool Value) {
    FParts.Set(KELVOR_PART(Options.AutoSize), Value, "SetAutoSize", [&] { UpdateHeight(); });
}

void TCustomClEdit::UpdateHeight() {
    TControlStyle style = GetControlStyle();
    if (FParts.Options().AutoSize && FParts.Options().BorderStyle == bsSingle)
        style.Include(csFixedHeight);
    else
        style.Exclude(csFixedHeight);
    SetControlStyle(style);
}

void TCustomClEdit::AdjustHeight() {
    if (FParts.Options().Multiline) return;
    const TClientDC screen(nullptr);
    TEXTMETRICW tm{};
    {
        const TSelectObject font(screen.Get(), GetFont()->GetHandle());
        Windows::GetTextMetricsW(screen.Get(), &tm);
    }
    int border = 0;
    if (FParts.Options().BorderStyle == bsSingle)
        border = GetCtl3D() ? 4 * Windows::GetSystemMetrics(SM_CYEDGE)
                            : 6 * Windows::GetSystemMetrics(SM_CYBORDER);
    SetHeight(tm.tmHeight + border);
}

bool TCustomClEdit::AutoHeightNow() {
    const TComponentState s = ComponentState();
    return !FParts.Options().Multiline && FParts.Options().AutoSize && !s.Contains(csLoading) &&
           !s.Contains(csReading) && !s.Contains(csDestroying);
}

void TCustomClEdit::WMSize(TWMSize& Message) {
    InheritedMessage(Message.Message);
    if (!HandleAllocated()) return;
    const TBatch batch(this);
    if (AutoHeightNow()) AdjustHeight();
    // The text area: the lines wrap in its width, the bars follow.
    SetEditRect(GetClientRect());
}

void TCustomClEdit::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    const TBatch batch(this);
    FParts.Set(KELVOR_PART(State.View.LineHeight), std::abs(GetFont()->GetHeight()) + 2, "CMFontChanged",
               pcNone);
    UpdateLinesPerPage();
    if (HandleAllocated() && AutoHeightNow()) AdjustHeight();
    // The lines wrap in the new font.
    FRequests.FontChanged = true;
    if (FParts.State().Input.CaretCreated && HandleAllocated()) {
        // The caret's height follows the font: made again (MakeCaret shows it); the layout step places it.
        Windows::DestroyCaret();
        FParts.Set(KELVOR_PART(State.Input.CaretCreated), false, "CMFontChanged", pcNone);
        MakeCaret();
    }
    Invalidate();
    ScheduleLayout();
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
